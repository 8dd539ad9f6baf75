/*
 * Shows a menu of modes and turns one button press into a mode switch. show opens the dialog and
 * its messages arrive in handle, where WM_INITDIALOG leads to setUp, which stores the button
 * handles that later commands are matched against. A press ends in applyMenuChoice, which hides
 * the menu, applies a mode file under the switch lock, tells the companions and ends the dialog.
 * The default mode lives in the global settings file, which is read or rewritten on each choice.
 */
#include "ui/ModeMenu.h"

#include "apply/ModeApplier.h"
#include "apply/ModeSwitchLock.h"
#include "schedule/Companions.h"
#include "schedule/SwitchScheduler.h"
#include "store/SettingsFiles.h"
#include "store/WideText.h"

namespace cwx {

using platform::Hwnd;

namespace {
constexpr std::uint32_t kButtonStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_PUSHBUTTON;
}

ModeMenu::ModeMenu(UiContext& context, std::function<void()> showTools)
    : context_(context), showTools_(std::move(showTools)) {}

void ModeMenu::show() {
    openDialog(context_, L"CWXMenu", SingleWindow::Yes,
               [this](Hwnd dialog, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                   return handle(dialog, message, wParam, lParam);
               });
}

platform::LResult ModeMenu::handle(Hwnd dialog, std::uint32_t message, platform::WParam, platform::LParam lParam) {
    platform::Ui& ui = context_.platform.ui;
    if (message == platform::WM_INITDIALOG) {
        dialog_ = dialog;
        setUp();
        return 0;
    }
    if (handleCommonMessage(ui, dialog, message))
        return 0;
    if (message == platform::WM_ACTIVATE) {
        ui.setFullScreen(dialog, hideTaskbarSipAndStart);
        return 0;
    }
    if (message != platform::WM_COMMAND)
        return 0;
    // A command without a control has sender 0. It must be dropped here, because the slots of
    // modes that did not load also hold 0 and would match in the loop below.
    Hwnd sender = commandSender(lParam);
    if (sender == 0)
        return 0;
    if (sender == settingsButton_) {
        applyMenuChoice(0);
    } else if (sender == quitButton_) {
        ui.endDialog(dialog_, 0);
    } else {
        for (int mode = 1; mode <= 7; ++mode)
            if (sender == modeButtons_[std::size_t(mode)])
                applyMenuChoice(mode);
    }
    return 0;
}

void ModeMenu::setUp() {
    platform::Ui& ui = context_.platform.ui;
    platform::FileSystem& files = context_.platform.files;
    // The menu takes only the shell's dialog set-up and places itself.
    bool initialised = ui.initFullScreenDialog(dialog_);
    // All positions below are design units multiplied by s, so text, buttons and window grow
    // together.
    int s = displayScale_ = displayScale(context_.dpi);
    {
        TagFile global(files);
        global.load(globalSettingsPath(context_.folder));
        defaultMode_ = wtoi(global.get(L"DefaultMode"));
        global.close();
    }
    // top is the unscaled y of the next button and advances only for modes that load, so missing
    // numbers leave no hole. With modes 1 and 3 the buttons stand at 5 and 27, Settings at 54 and
    // Quit at 74.
    int top = 5;
    int count = 0;
    for (int mode = 1; mode <= 7; ++mode) {
        TagFile modeFile(files);
        if (modeFile.load(modeFilePath(context_.folder, mode)) == 1) {
            modeButtons_[std::size_t(mode)] = ui.createControl(dialog_, platform::ControlKind::PushButton,
                                                               modeFile.get(L"Mode Name"), kButtonStyle,
                                                               {15 * s, top * s, 100 * s, 18 * s});
            top += 22;
            ++count;
        }
        modeFile.close();
    }
    int width = 130 * s;
    // Each mode adds 22 units, and 56 cover the top margin and the two fixed buttons. With three
    // modes the height is 122, and Quit runs from 96 to 114.
    int height = (22 * count + 56) * s;
    ui.moveWindow(dialog_, {(ui.systemMetrics(platform::SM_CXSCREEN) - width) / 2,
                            (ui.systemMetrics(platform::SM_CYSCREEN) - height) / 2, width, height});
    context_.platform.windows.setForegroundWindow(dialog_);
    // The range test must come first, since the number comes from a file and indexes an array of
    // eight. A default whose mode did not load has no button to disable.
    if (defaultMode_ >= 1 && defaultMode_ <= 7 && modeButtons_[std::size_t(defaultMode_)] != 0)
        ui.enableWindow(modeButtons_[std::size_t(defaultMode_)], platform::EnableState::Disabled);
    LanguageFile language(files, context_.folder);
    settingsButton_ = ui.createControl(dialog_, platform::ControlKind::PushButton, language.translate(L"Settings"),
                                       kButtonStyle, {15 * s, (top + 5) * s, 100 * s, 18 * s});
    quitButton_ = ui.createControl(dialog_, platform::ControlKind::PushButton, language.translate(L"Quit"),
                                   kButtonStyle, {15 * s, (top + 25) * s, 100 * s, 18 * s});
    if (!initialised)
        ui.endDialog(dialog_, 0);
}

void ModeMenu::applyMenuChoice(int mode) {
    platform::Platform& platform = context_.platform;
    platform.ui.showWindow(dialog_, platform::ShowCommand::Hide);
    ModeApplier applier(platform, context_.settings);
    // The tools window runs before the lock is taken, so the lock is not held for as long as the
    // user stays there. showTools_ must hold a callable, as an empty std::function throws when
    // called.
    if (mode == 0)
        showTools_();
    // The lock object lives to the end of the function and so covers the apply, the settings
    // access and the companion refresh.
    auto switching = holdModeSwitch(platform.locks);
    if (mode == 0) {
        std::wstring defaultMode;
        {
            // Read only now, so that a default changed while the tools window was open is the one
            // applied. The block closes the settings file before the apply starts.
            TagFile global(platform.files);
            global.load(globalSettingsPath(context_.folder));
            defaultMode = global.get(L"DefaultMode");
            global.close();
        }
        std::wstring modePath = modeFilePath(context_.folder, std::wstring_view(defaultMode));
        applier.apply(modePath);
        applier.applyNotifications(modePath);
        SwitchScheduler(platform, context_.settings).armNextWakeUp();
    } else {
        std::wstring modePath = modeFilePath(context_.folder, mode);
        applier.apply(modePath);
        applier.applyNotifications(modePath);
        // The new default is recorded after both apply steps have returned and while the lock is
        // still held.
        TagFile global(platform.files);
        global.load(globalSettingsPath(context_.folder));
        global.set(L"DefaultMode", decimalText(mode));
        global.save();
        global.close();
    }
    refreshCompanions(platform.windows);
    platform.ui.endDialog(dialog_, 0);
}

}  // namespace cwx
