/*
 * Shows the main tools window, from which the options, the mode manager and the editor are
 * started. handle matches a command to its button and passes the chosen child to runChild, which
 * disables the buttons until the child returns. The window stays open throughout, so closing a
 * child leads back here, and only Quit or a common message ends it.
 */
#include "ui/ToolsWindow.h"

#include "ui/ManageModesDialog.h"
#include "ui/OptionsDialog.h"

namespace cwx {

using platform::Hwnd;

namespace {
constexpr std::uint32_t kTitleStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::SS_CENTER;
constexpr std::uint32_t kButtonStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_PUSHBUTTON;
constexpr std::uint32_t kFrameStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::BS_GROUPBOX;
}  // namespace

// openEditor may be empty; runChild tests for that before calling.
ToolsWindow::ToolsWindow(UiContext& context, std::function<void()> openEditor)
    : context_(context), openEditor_(std::move(openEditor)) {}

void ToolsWindow::show() {
    openDialog(context_, L"CWXTools", SingleWindow::Yes,
               [this](Hwnd dialog, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                   return handle(dialog, message, wParam, lParam);
               });
}

platform::LResult ToolsWindow::handle(Hwnd dialog, std::uint32_t message, platform::WParam, platform::LParam lParam) {
    platform::Ui& ui = context_.platform.ui;
    switch (message) {
    case platform::WM_INITDIALOG: dialog_ = dialog; setUp(); return 0;
    case platform::WM_ACTIVATE: ui.setFullScreen(dialog, hideTaskbarSipAndStart); return 0;
    case platform::WM_COMMAND: {
        Hwnd sender = commandSender(lParam);
        // Needed because the button members are 0 until setUp has run, and a command without a
        // control would match them.
        if (sender == 0)
            return 0;
        if (sender == controlButton_) {
            // The dialog object lives only inside the lambda. That is enough because its show
            // returns after the dialog has ended.
            runChild([this] { OptionsDialog(context_).show(); });
        } else if (sender == manageButton_) {
            runChild([this] { ManageModesDialog(context_).show(); });
        } else if (sender == configureButton_) {
            runChild(openEditor_);
        } else if (sender == quitButton_) {
            // Hidden first, so the window leaves the screen before the dialog is taken down.
            ui.showWindow(dialog_, platform::ShowCommand::Hide);
            ui.endDialog(dialog_, 0);
        }
        return 0;
    }
    default: handleCommonMessage(ui, dialog, message); return 0;
    }
}

void ToolsWindow::setUp() {
    platform::Ui& ui = context_.platform.ui;
    bool initialised = fullScreenSetUp(context_, dialog_, InputPanel::Unchanged, hideTaskbarSipAndStart);
    int s = displayScale_ = displayScale(context_.dpi);
    auto at = [s](int x, int y, int width, int height) { return scaledRect(s, x, y, width, height); };
    {
        LanguageFile language(context_.platform.files, context_.folder);
        // The product name and the version line are shown as they are, while the button labels go
        // through the language file.
        productName_ = ui.createControl(dialog_, platform::ControlKind::StaticText, L"Calmwise", kTitleStyle,
                                        at(20, 10, 200, 20));
        version_ = ui.createControl(dialog_, platform::ControlKind::StaticText, versionLine, kTitleStyle,
                                    at(20, 185, 200, 20));
        // Only the row varies. The buttons stand 30 units apart from 50 to 140, the last ending at
        // 160, inside the frame that runs from 30 to 172. A fifth row would need a taller frame
        // and a lower version line.
        auto button = [&](std::wstring_view label, int y) {
            return ui.createControl(dialog_, platform::ControlKind::PushButton, language.translate(label),
                                    kButtonStyle, at(50, y, 140, 20));
        };
        manageButton_ = button(L"Manage", 50);
        configureButton_ = button(L"Configure", 80);
        controlButton_ = button(L"Control", 110);
        quitButton_ = button(L"Quit", 140);
        frame_ = ui.createControl(dialog_, platform::ControlKind::GroupBox, L"", kFrameStyle, at(30, 30, 180, 142));
    }
    // Set after the controls are created, since the handle is 0 before that.
    ui.setFocus(configureButton_);
    if (!initialised)
        ui.endDialog(dialog_, 0);
}

// Runs the child to its end with all four buttons disabled, so a press cannot start a second child
// or quit the window under a running one. An empty child just disables and enables them again.
void ToolsWindow::runChild(const std::function<void()>& child) {
    platform::Ui& ui = context_.platform.ui;
    // A new button that starts a child belongs in this list, or it would stay usable while another
    // child runs.
    const std::array<Hwnd, 4> buttons{controlButton_, manageButton_, configureButton_, quitButton_};
    enableControls(ui, buttons, platform::EnableState::Disabled);
    if (child)
        child();
    enableControls(ui, buttons, platform::EnableState::Enabled);
}

}  // namespace cwx
