#pragma once
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "apply/DeviceSettings.h"
#include "platform/Platform.h"
#include "store/TagFile.h"

namespace cwx {

// The dialogs' colours: background and text.
inline constexpr platform::ColorScheme dialogColors{0x887B59, 0xF9EFDF};

// What the full-screen dialogs hide with SHFullScreen: 42 the taskbar, the input-panel button
// and the start icon; 10 the first two only.
inline constexpr std::uint32_t hideTaskbarSipAndStart =
    platform::SHFS_HIDETASKBAR | platform::SHFS_HIDESIPBUTTON | platform::SHFS_HIDESTARTICON;
inline constexpr std::uint32_t hideTaskbarAndSip = platform::SHFS_HIDETASKBAR | platform::SHFS_HIDESIPBUTTON;

// The screen's logical DPI, 0 until read.
struct ScreenDpi {
    int x = 0;
    int y = 0;
};

// What the file picker is handed and hands back (its dialog object).
struct FilePickerState {
    std::wstring filter;      // at most 25 characters, plain text
    std::wstring chosenPath;  // the result; empty when nothing was chosen
    int displayScale = 1;
};
// The file picker's dialog procedure over its state.
using FilePickerProc = std::function<platform::LResult(FilePickerState& state, platform::Hwnd dialog,
                                                       std::uint32_t message, platform::WParam wParam,
                                                       platform::LParam lParam)>;

// What every dialog of the program works with. The program's wiring owns one for the process.
struct UiContext {
    platform::Platform& platform;
    DeviceSettings& settings;
    std::wstring folder;  // the install folder
    ScreenDpi dpi;
    // The file picker's procedure; without one the picker shows empty and only closes.
    FilePickerProc filePicker;
};

// Reads the screen's DPI once per process: a value already read is kept.
void cacheScreenDpi(UiContext& context);
// 2 when the horizontal DPI is 192 or more, else 1. Every base position and size is multiplied by it.
[[nodiscard]] int displayScale(const ScreenDpi& dpi);
// A layout rectangle in base pixels, multiplied by the display scale.
[[nodiscard]] inline platform::Rect scaledRect(int scale, int x, int y, int width, int height) {
    return {x * scale, y * scale, width * scale, height * scale};
}

// The language file "%s\CWXLang\CWXLang.txt", loaded once for the labels of one dialog.
class LanguageFile {
public:
    LanguageFile(platform::FileSystem& files, std::wstring_view folder);
    // The value of the key's entry, or the key itself when the file has none.
    [[nodiscard]] std::wstring translate(std::wstring_view key) const;

private:
    TagFile file_;
};
// One label: loads the language file, looks the key up and closes it.
[[nodiscard]] std::wstring translate(platform::FileSystem& files, std::wstring_view folder, std::wstring_view key);

enum class SingleWindow { No, Yes };

// Opens a dialog titled caption and returns when it has ended. With SingleWindow::Yes a
// top-level window already titled caption is only brought forward.
void openDialog(UiContext& context, std::wstring_view caption, SingleWindow single, platform::WindowProc proc);

// The handling every dialog shares: WM_CLOSE ends it with 0. true when the message was one of these.
bool handleCommonMessage(platform::Ui& ui, platform::Hwnd dialog, std::uint32_t message);

// The full-screen set-up of a dialog: SHInitDialog, then the dialog covers the whole screen
// (the taskbar's strip included), comes to the front and hides what the SHFS_* flags name. With
// InputPanel::Hidden the input panel is hidden first. false when SHInitDialog failed: the
// caller finishes its set-up and then ends the dialog with 0.
enum class InputPanel { Unchanged, Hidden };
bool fullScreenSetUp(UiContext& context, platform::Hwnd dialog, InputPanel panel, std::uint32_t flags);

// Shows, hides, enables or disables a group of controls together (a page, the buttons of a
// dialog while a child dialog runs).
void showControls(platform::Ui& ui, std::span<const platform::Hwnd> controls, platform::ShowCommand command);
void enableControls(platform::Ui& ui, std::span<const platform::Hwnd> controls, platform::EnableState state);

// An "abc" button's input panel: the first press shows the panel and gives the field the focus,
// the next hides it again. reset() forgets a panel that something else hid.
class InputPanelToggle {
public:
    void press(platform::Ui& ui, platform::Hwnd field);
    void reset() { shown_ = false; }

private:
    bool shown_ = false;
};

// The control a WM_COMMAND comes from.
[[nodiscard]] inline platform::Hwnd commandSender(platform::LParam lParam) { return platform::Hwnd(lParam); }

}  // namespace cwx
