/*
 * Asks the user for a decision or for a file through dialogs that block the caller. ask translates
 * and cuts its texts first, opens the dialog, and returns answer_, which handle sets when a button
 * is pressed. openFilePicker keeps its state in a local object and hands each message to the
 * procedure stored in the context. Both results start out empty, so a dialog closed in another way
 * yields 0 or an empty path.
 */
#include "ui/QuestionDialog.h"

namespace cwx {

using platform::Hwnd;

namespace {
constexpr std::uint32_t kMessageStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::SS_CENTER;
constexpr std::uint32_t kButtonStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_PUSHBUTTON;
constexpr std::size_t kMaxFilter = 25;
}  // namespace

QuestionDialog::QuestionDialog(UiContext& context) : context_(context) {}

int QuestionDialog::ask(std::wstring_view message, std::wstring_view firstLabel, std::wstring_view secondLabel) {
    cacheScreenDpi(context_);
    // Reset on each call, so an object used twice does not return the earlier answer when the
    // second dialog is simply closed.
    answer_ = 0;
    {
        LanguageFile language(context_.platform.files, context_.folder);
        auto translated = [&](std::wstring_view key, std::size_t limit) {
            std::wstring text = key.empty() ? std::wstring() : language.translate(key);
            // The cut is made after translation, so the limits apply to the text on screen. Taking
            // a part from position 0 is valid for an empty string too.
            return text.substr(0, limit);
        };
        message_ = translated(message, maxMessage);
        firstLabel_ = translated(firstLabel, maxLabel);
        secondLabel_ = translated(secondLabel, maxLabel);
    }
    openDialog(context_, L"CWXTools", SingleWindow::No,
               [this](Hwnd dialog, std::uint32_t m, platform::WParam wParam, platform::LParam lParam) {
                   return handle(dialog, m, wParam, lParam);
               });
    return answer_;
}

platform::LResult QuestionDialog::handle(Hwnd dialog, std::uint32_t message, platform::WParam, platform::LParam lParam) {
    platform::Ui& ui = context_.platform.ui;
    switch (message) {
    case platform::WM_INITDIALOG: dialog_ = dialog; setUp(); return 0;
    case platform::WM_ACTIVATE: ui.setFullScreen(dialog, hideTaskbarSipAndStart); return 0;
    case platform::WM_COMMAND: {
        Hwnd sender = commandSender(lParam);
        // The test for 0 matters with one button: secondButton_ is then 0 in a fresh object, and a
        // command without a control would count as answer 2.
        if (sender != 0 && sender == firstButton_) {
            // ask returns this member and ignores the value given to endDialog, so it must be set
            // on each button's path.
            answer_ = 1;
            ui.endDialog(dialog, 1);
        } else if (sender != 0 && sender == secondButton_) {
            answer_ = 2;
            ui.endDialog(dialog, 2);
        }
        return 0;
    }
    default: handleCommonMessage(ui, dialog, message); return 0;
    }
}

void QuestionDialog::setUp() {
    platform::Ui& ui = context_.platform.ui;
    bool initialised = fullScreenSetUp(context_, dialog_, InputPanel::Hidden, hideTaskbarAndSip);
    int s = displayScale_ = displayScale(context_.dpi);
    messageText_ = ui.createControl(dialog_, platform::ControlKind::StaticText, message_, kMessageStyle,
                                    {20 * s, 100 * s, 200 * s, 100 * s});
    // One button spans 90 to 150 and two span 55 to 115 and 125 to 185. Both layouts are centred
    // on 120, as is the message from 20 to 220.
    if (secondLabel_.empty()) {
        firstButton_ = ui.createControl(dialog_, platform::ControlKind::PushButton, firstLabel_, kButtonStyle,
                                        {90 * s, 200 * s, 60 * s, 20 * s});
    } else {
        firstButton_ = ui.createControl(dialog_, platform::ControlKind::PushButton, firstLabel_, kButtonStyle,
                                        {55 * s, 200 * s, 60 * s, 20 * s});
        secondButton_ = ui.createControl(dialog_, platform::ControlKind::PushButton, secondLabel_, kButtonStyle,
                                         {125 * s, 200 * s, 60 * s, 20 * s});
    }
    // answer_ is still 0 here, so a question that could not be set up does not count as consent.
    if (!initialised)
        ui.endDialog(dialog_, 0);
}

std::wstring openFilePicker(UiContext& context, std::wstring_view filter) {
    cacheScreenDpi(context);
    // Lives on this stack frame and is captured by reference, which holds only because openDialog
    // returns after the dialog has ended.
    FilePickerState state;
    state.filter = std::wstring(filter.substr(0, kMaxFilter));
    state.displayScale = displayScale(context.dpi);
    FilePickerProc proc = context.filePicker;
    openDialog(context, L"CWXTools", SingleWindow::No,
               [&context, &state, proc](Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                                        platform::LParam lParam) -> platform::LResult {
                   // Without a procedure the dialog handles just the common messages, and
                   // chosenPath keeps its initial value.
                   if (proc)
                       return proc(state, dialog, message, wParam, lParam);
                   handleCommonMessage(context.platform.ui, dialog, message);
                   return 0;
               });
    return state.chosenPath;
}

}  // namespace cwx
