#pragma once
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

// What every dialog of the program works with. The program's wiring owns one for the process.
struct UiContext {
    platform::Platform& platform;
    DeviceSettings& settings;
    std::wstring folder;  // the install folder
    ScreenDpi dpi;
};

// Reads the screen's DPI once per process: a value already read is kept.
void cacheScreenDpi(UiContext& context);
// 2 when the horizontal DPI is 192 or more, else 1. Every base position and size is multiplied by it.
[[nodiscard]] int displayScale(const ScreenDpi& dpi);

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

// The control a WM_COMMAND comes from.
[[nodiscard]] inline platform::Hwnd commandSender(platform::LParam lParam) { return platform::Hwnd(lParam); }

}  // namespace cwx
