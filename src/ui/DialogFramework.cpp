/*
 * Opens dialogs, sets them up full screen, and supplies their labels and shared message handling.
 * openDialog caches the DPI in the UiContext before the dialog runs, and fullScreenSetUp scales by
 * that value. Labels come from a TagFile that falls back to the key itself.
 */
#include "ui/DialogFramework.h"

#include "schedule/Companions.h"

namespace cwx {

void cacheScreenDpi(UiContext& context) {
    if (context.dpi.x != 0)
        return;
    context.dpi.x = context.platform.ui.deviceCaps(platform::LOGPIXELSX);
    context.dpi.y = context.platform.ui.deviceCaps(platform::LOGPIXELSY);
}

// A DPI not read yet is 0 and gives scale 1, so cacheScreenDpi has to run first.
int displayScale(const ScreenDpi& dpi) { return dpi.x >= 192 ? 2 : 1; }

namespace {
std::wstring languagePath(std::wstring_view folder) {
    return std::wstring(folder) + L"\\CWXLang\\CWXLang.txt";
}
}  // namespace

// The load result can be ignored: a failed load leaves an empty text, and translate then returns
// its key. An entry with an empty value still gives "".
LanguageFile::LanguageFile(platform::FileSystem& files, std::wstring_view folder) : file_(files) {
    file_.load(languagePath(folder));
}

std::wstring LanguageFile::translate(std::wstring_view key) const { return file_.get(key, DefaultToKey::Yes); }

std::wstring translate(platform::FileSystem& files, std::wstring_view folder, std::wstring_view key) {
    LanguageFile language(files, folder);
    return language.translate(key);
}

void openDialog(UiContext& context, std::wstring_view caption, SingleWindow single, platform::WindowProc proc) {
    cacheScreenDpi(context);
    if (single == SingleWindow::Yes) {
        platform::Hwnd shown = findTopLevelWindow(context.platform.windows, caption);
        if (shown != 0) {
            context.platform.windows.setForegroundWindow(shown);
            return;
        }
    }
    (void)context.platform.ui.dialogBox(caption, dialogColors, std::move(proc));
}

// A failed initialisation does not stop the later steps; it is only reported at the end. The
// rectangle is read after it because initialising may resize the dialog.
bool fullScreenSetUp(UiContext& context, platform::Hwnd dialog, InputPanel panel, std::uint32_t flags) {
    platform::Ui& ui = context.platform.ui;
    bool initialised = ui.initFullScreenDialog(dialog);
    auto rect = ui.windowRect(dialog);
    if (panel == InputPanel::Hidden)
        ui.showInputPanel(platform::ShowCommand::Hide);
    if (rect) {
        // SHInitDialog leaves the taskbar's strip above the dialog; the dialog takes it too,
        // since the taskbar is hidden while the dialog is in front.
        int taskbar = 26 * displayScale(context.dpi);
        // At scale 1, y 26 and height 294 become y 0 and height 320: the bottom edge stays put.
        ui.moveWindow(dialog, {rect->x, rect->y - taskbar, rect->width, rect->height + taskbar});
    }
    context.platform.windows.setForegroundWindow(dialog);
    ui.setFullScreen(dialog, flags);
    return initialised;
}

void showControls(platform::Ui& ui, std::span<const platform::Hwnd> controls, platform::ShowCommand command) {
    for (platform::Hwnd control : controls)
        ui.showWindow(control, command);
}

void enableControls(platform::Ui& ui, std::span<const platform::Hwnd> controls, platform::EnableState state) {
    for (platform::Hwnd control : controls)
        ui.enableWindow(control, state);
}

bool handleCommonMessage(platform::Ui& ui, platform::Hwnd dialog, std::uint32_t message) {
    if (message != platform::WM_CLOSE)
        return false;
    ui.endDialog(dialog, 0);
    return true;
}

// shown_ follows presses only. If fullScreenSetUp hides the panel, the next press would hide it
// again unless reset() is called.
void InputPanelToggle::press(platform::Ui& ui, platform::Hwnd field) {
    if (shown_) {
        ui.showInputPanel(platform::ShowCommand::Hide);
        shown_ = false;
        return;
    }
    ui.showInputPanel(platform::ShowCommand::Show);
    shown_ = true;
    ui.setFocus(field);
}

}  // namespace cwx
