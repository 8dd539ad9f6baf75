/*
 * Shows one mode at a time and applies it once stepping has stopped. show opens the dialog or,
 * when one is already up, sends it a step message; handle passes messages to setUp, step and the
 * painter, while ticks reach onTimer through the callback set in setUp. pickerArmed_ links the
 * two: a step clears it, the next tick sets it again, and a tick that finds it set applies
 * pickerMode_. From then on applying_ blocks further ticks and steps.
 */
#include "ui/ModePicker.h"

#include "apply/ModeApplier.h"
#include "apply/ModeSwitchLock.h"
#include "schedule/Companions.h"
#include "store/SettingsFiles.h"
#include "store/WideText.h"
#include "ui/ModePicture.h"

namespace cwx {

using platform::Hwnd;

namespace {
constexpr std::uint32_t kNameStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::SS_LEFT;
}  // namespace

ModePicker::ModePicker(UiContext& context) : context_(context) {}

void ModePicker::show() {
    // Must precede the dialog, because setUp and the painting scale by context_.dpi.
    cacheScreenDpi(context_);
    platform::WindowStation& windows = context_.platform.windows;
    if (Hwnd shown = findTopLevelWindow(windows, L"CWXGraph"); shown != 0) {
        // sendMessage returns only after the shown picker has handled the step, so it comes
        // forward with the new mode already in place.
        windows.sendMessage(shown, WM_CWX_STEP_PICKER, 0, 0);
        windows.setForegroundWindow(shown);
        return;
    }
    openDialog(context_, L"CWXGraph", SingleWindow::No,
               [this](Hwnd dialog, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                   return handle(dialog, message, wParam, lParam);
               });
    // The timer belongs to the dialog and ends with it.
    if (dialog_ != 0)
        context_.platform.loop.killTimer(dialog_, timerId);
}

platform::LResult ModePicker::handle(Hwnd dialog, std::uint32_t message, platform::WParam, platform::LParam) {
    switch (message) {
    case platform::WM_INITDIALOG:
        dialog_ = dialog;
        setUp();
        return 0;
    case platform::WM_PAINT:
        // The offsets of 0 select the default margin. pickerMode_ is read at paint time, so a
        // redraw after a step is enough to change the picture.
        drawModePicture(context_, dialog_, pickerMode_, 0, 0);
        return 0;
    case WM_CWX_STEP_PICKER:
        step();
        return 0;
    default:
        handleCommonMessage(context_.platform.ui, dialog, message);
        return 0;
    }
}

// Only a load result of 1 counts as loaded. The name is read either way, so callers that care must
// look at the flag.
std::wstring ModePicker::modeName(int mode, bool& loaded) {
    TagFile modeFile(context_.platform.files);
    loaded = modeFile.load(modeFilePath(context_.folder, mode)) == 1;
    std::wstring name = modeFile.get(L"Mode Name");
    modeFile.close();
    return name;
}

void ModePicker::setUp() {
    platform::Ui& ui = context_.platform.ui;
    // The picker takes only the shell's dialog set-up and places itself.
    bool initialised = ui.initFullScreenDialog(dialog_);
    int s = displayScale_ = displayScale(context_.dpi);
    // The width of mode 1's picture sets the layout for every mode, so the window keeps its size
    // while stepping.
    int a = modePictureWidth(context_, 0);
    int screenWidth = ui.systemMetrics(platform::SM_CXSCREEN);
    int screenHeight = ui.systemMetrics(platform::SM_CYSCREEN);
    // The height adds the unscaled picture width; the centring uses the scaled one.
    int height = a + 20 * s + 2;
    // With a = 32 and s = 1 the window is 122 by 54, and on a 240 by 320 screen its corner lies at
    // (59, 134). The name then starts at x = 52, y = 19.
    ui.moveWindow(dialog_, {(screenWidth - s * (a + 90)) / 2, (screenHeight - s * (a + 20)) / 2, s * (a + 90), height});
    context_.platform.windows.setForegroundWindow(dialog_);
    {
        TagFile global(context_.platform.files);
        global.load(globalSettingsPath(context_.folder));
        pickerMode_ = wtoi(global.get(L"DefaultMode"));
        global.close();
    }
    bool loaded = false;
    std::wstring name = modeName(pickerMode_, loaded);
    nameText_ = ui.createControl(dialog_, platform::ControlKind::StaticText, name, kNameStyle,
                                 {s * (a + 20), height / 2 - 8, 80 * s, 20 * s});
    // Armed from the start, so without a step the first tick applies the default mode.
    pickerArmed_ = true;
    // Leaving before the timer is set ensures that a picker whose set-up failed does not apply a
    // mode.
    if (!initialised) {
        ui.endDialog(dialog_, 0);
        return;
    }
    context_.platform.loop.setTimer(dialog_, timerId, timerPeriodMs,
                                    [this](Hwnd, std::uint32_t message, std::uintptr_t, std::uint32_t) {
                                        if (message == platform::WM_TIMER)
                                            onTimer();
                                    });
}

void ModePicker::step() {
    // While the shown mode is being applied it stays shown: a step now would record a mode
    // that was not applied.
    if (applying_)
        return;
    // The timer is not restarted, so the next tick only arms again and the one after it applies. A
    // step at 1000 ms is armed at 1500 and applied at 3000, which leaves at least one full period
    // after the last step.
    pickerArmed_ = false;
    pickerMode_ = pickerMode_ + 1 > 7 ? 1 : pickerMode_ + 1;
    bool loaded = false;
    std::wstring name = modeName(pickerMode_, loaded);
    // A number that does not load sends the picker back to 1. With modes 1 to 3, a step from 3
    // tries 4 and then shows 1.
    if (!loaded) {
        pickerMode_ = 1;
        name = modeName(pickerMode_, loaded);
    }
    context_.platform.ui.setText(nameText_, name);
    // The redraw brings a WM_PAINT, which draws the picture for the new pickerMode_.
    context_.platform.ui.redrawWindow(dialog_);
}

void ModePicker::onTimer() {
    if (applying_)
        return;
    if (!pickerArmed_) {
        pickerArmed_ = true;
        return;
    }
    // The apply may run a message loop (the second Bluetooth stack is awaited): no further
    // tick and no step may start it again meanwhile.
    applying_ = true;
    platform::Platform& platform = context_.platform;
    platform.loop.killTimer(dialog_, timerId);
    // One copy serves both the file path and the recorded default, so the two cannot differ.
    const int mode = pickerMode_;
    platform.ui.showWindow(dialog_, platform::ShowCommand::Hide);
    // Held until the function returns, so applying the mode and recording it fall under one lock.
    auto switching = holdModeSwitch(platform.locks);
    std::wstring modePath = modeFilePath(context_.folder, mode);
    ModeApplier applier(platform, context_.settings);
    applier.apply(modePath);
    applier.applyNotifications(modePath);
    {
        TagFile global(platform.files);
        global.load(globalSettingsPath(context_.folder));
        global.set(L"DefaultMode", decimalText(mode));
        global.set(L"SwitchOption", L"1");
        global.save();
        global.close();
    }
    refreshCompanions(platform.windows);
    // applying_ stays set, so a step that arrives before the dialog is gone is still ignored.
    platform.ui.endDialog(dialog_, 0);
}

}  // namespace cwx
