/*
 * Shows four check boxes that mirror keys of the global settings file and writes a tap back at
 * once, so there is no separate save step. setUp builds the controls and ticks them from the file;
 * handle then sorts commands by sender. The two switch boxes go to storeSwitch, which changes one
 * key. The two event boxes share storeWatches, because whether the watcher window is closed
 * depends on both.
 */
#include "ui/OptionsDialog.h"

#include "schedule/Companions.h"
#include "store/SettingsFiles.h"

namespace cwx {

using platform::Hwnd;

namespace {
constexpr std::uint32_t kHeadingStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::SS_LEFT;
constexpr std::uint32_t kCheckStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_AUTOCHECKBOX;
constexpr std::uint32_t kFrameStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::BS_GROUPBOX;
constexpr std::uint32_t kButtonStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_PUSHBUTTON;

// The stored form of a box. setUp ticks a box for exactly "1", so this text and that comparison
// must stay in step.
std::wstring_view flag(bool on) { return on ? L"1" : L"0"; }
}  // namespace

OptionsDialog::OptionsDialog(UiContext& context) : context_(context) {}

void OptionsDialog::show() {
    // The tools window that runs this dialog stays open under the same title, so the title alone
    // does not tell the two apart.
    openDialog(context_, L"CWXTools", SingleWindow::No,
               [this](Hwnd dialog, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                   return handle(dialog, message, wParam, lParam);
               });
}

platform::LResult OptionsDialog::handle(Hwnd dialog, std::uint32_t message, platform::WParam, platform::LParam lParam) {
    platform::Ui& ui = context_.platform.ui;
    switch (message) {
    case platform::WM_INITDIALOG: dialog_ = dialog; setUp(); return 0;
    case platform::WM_ACTIVATE: ui.setFullScreen(dialog, hideTaskbarSipAndStart); return 0;
    case platform::WM_COMMAND: {
        Hwnd sender = commandSender(lParam);
        // The handle members start as 0, so a command without a control could otherwise match one
        // that is not yet created and end the dialog.
        if (sender == 0)
            return 0;
        if (sender == quitButton_)
            ui.endDialog(dialog_, 0);
        else if (sender == calendarBased_)
            storeSwitch(calendarBased_, L"SwitchCalendar");
        else if (sender == timeBased_)
            storeSwitch(timeBased_, L"SwitchTime");
        else if (sender == phoneEvents_ || sender == calendarEvents_)
            storeWatches();
        return 0;
    }
    default: handleCommonMessage(ui, dialog, message); return 0;
    }
}

void OptionsDialog::setUp() {
    platform::Ui& ui = context_.platform.ui;
    // The result is kept until the end, so a failed set-up still builds the controls before the
    // dialog is ended.
    bool initialised = fullScreenSetUp(context_, dialog_, InputPanel::Unchanged, hideTaskbarSipAndStart);
    int s = displayScale_ = displayScale(context_.dpi);
    auto at = [s](int x, int y, int width, int height) { return scaledRect(s, x, y, width, height); };
    {
        LanguageFile language(context_.platform.files, context_.folder);
        // An empty label is not looked up in the language file; the two frames use this to stay
        // without a caption.
        auto make = [&](platform::ControlKind kind, std::wstring_view label, std::uint32_t style, platform::Rect rect) {
            return ui.createControl(dialog_, kind, label.empty() ? std::wstring() : language.translate(label), style,
                                    rect);
        };
        using platform::ControlKind;
        handleHeading_ = make(ControlKind::StaticText, L"Handle options", kHeadingStyle, at(30, 10, 150, 19));
        phoneEvents_ = make(ControlKind::CheckBox, L"Handle Phone Events", kCheckStyle, at(30, 28, 185, 20));
        calendarEvents_ = make(ControlKind::CheckBox, L"Handle Calendar Events", kCheckStyle, at(30, 48, 185, 20));
        // The frame spans y from -2 to 71 before scaling and the second one 68 to 141, each
        // enclosing its heading and two boxes. Moving a box means checking these bounds.
        firstFrame_ = make(ControlKind::GroupBox, L"", kFrameStyle, at(20, -2, 200, 73));
        switchesHeading_ = make(ControlKind::StaticText, L"Switches Options", kHeadingStyle, at(30, 80, 150, 19));
        calendarBased_ = make(ControlKind::CheckBox, L"Allow Calendar Based", kCheckStyle, at(30, 98, 180, 20));
        timeBased_ = make(ControlKind::CheckBox, L"Allow Time Based", kCheckStyle, at(30, 118, 180, 20));
        secondFrame_ = make(ControlKind::GroupBox, L"", kFrameStyle, at(20, 68, 200, 73));
        quitButton_ = make(ControlKind::PushButton, L"Quit", kButtonStyle, at(80, 210, 80, 20));
    }
    TagFile global(context_.platform.files);
    global.load(globalSettingsPath(context_.folder));
    // Any text other than "1" leaves the box unticked. The boxes must already exist, since their
    // handles are passed in here.
    auto show = [&](Hwnd box, std::wstring_view key) {
        ui.setCheck(box, global.get(key) == L"1" ? platform::BST_CHECKED : platform::BST_UNCHECKED);
    };
    show(calendarEvents_, L"WatchCalendar");
    show(phoneEvents_, L"WatchPhone");
    show(calendarBased_, L"SwitchCalendar");
    show(timeBased_, L"SwitchTime");
    global.close();
    if (!initialised)
        ui.endDialog(dialog_, 0);
}

// The file is loaded afresh for each tap, so the key is set on its present content and not on what
// setUp read earlier.
void OptionsDialog::storeSwitch(Hwnd box, std::wstring_view key) {
    TagFile global(context_.platform.files);
    global.load(globalSettingsPath(context_.folder));
    // An auto check box has already toggled itself when its command arrives, so this reads the new
    // state.
    global.set(key, flag(context_.platform.ui.checkState(box) == platform::BST_CHECKED));
    global.save();
    global.close();
}

void OptionsDialog::storeWatches() {
    platform::Ui& ui = context_.platform.ui;
    platform::WindowStation& windows = context_.platform.windows;
    TagFile global(context_.platform.files);
    global.load(globalSettingsPath(context_.folder));
    // 0 when no watcher runs. The messages are then skipped, but both choices are still stored for
    // later.
    Hwnd watcher = findTopLevelWindow(windows, L"CWXWnd");
    // Captures watcher by reference, so the second lookup below also changes where the closing
    // message goes.
    auto tell = [&](std::uint32_t message) {
        if (watcher != 0)
            windows.sendMessage(watcher, message, 0, 0);
    };
    bool phone = ui.checkState(phoneEvents_) == platform::BST_CHECKED;
    bool calendar = ui.checkState(calendarEvents_) == platform::BST_CHECKED;
    // Both states are sent on each tap, whichever box was touched. Ticking phone while calendar is
    // off sends followPhone and then stopCalendar, so the watcher must accept a state it already
    // has.
    tell(phone ? followPhone : stopPhone);
    global.set(L"WatchPhone", flag(phone));
    tell(calendar ? followCalendar : stopCalendar);
    global.set(L"WatchCalendar", flag(calendar));
    if (!phone && !calendar) {
        // Looked up again because the watcher has handled the stop messages by now and its window
        // may be gone.
        watcher = findTopLevelWindow(windows, L"CWXWnd");
        tell(platform::WM_CLOSE);
    }
    global.save();
    global.close();
}

}  // namespace cwx
