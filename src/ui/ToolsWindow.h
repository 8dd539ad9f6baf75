#pragma once
#include <array>
#include <functional>

#include "ui/DialogFramework.h"

namespace cwx {

// The tools window titled "CWXTools": "Manage" opens mode management, "Configure" the mode
// editor, "Control" the options, "Quit" closes it. Its four buttons are disabled while a child
// dialog runs. It applies nothing itself; its caller applies the default mode after it closes.
class ToolsWindow {
public:
    // openEditor opens the mode editor and returns when it has ended.
    ToolsWindow(UiContext& context, std::function<void()> openEditor);
    // Returns when the window has closed, or at once when a window titled "CWXTools" (this
    // window or any dialog opened from it) is shown already: that one is brought forward.
    void show();

    // The version line under the buttons.
    static constexpr std::wstring_view versionLine = L"Version 1.1";

private:
    platform::LResult handle(platform::Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                             platform::LParam lParam);
    void setUp();
    void runChild(const std::function<void()>& child);

    UiContext& context_;
    std::function<void()> openEditor_;
    int displayScale_ = 1;
    platform::Hwnd dialog_ = 0;
    platform::Hwnd productName_ = 0;
    platform::Hwnd version_ = 0;
    platform::Hwnd frame_ = 0;
    platform::Hwnd controlButton_ = 0;
    platform::Hwnd manageButton_ = 0;
    platform::Hwnd configureButton_ = 0;
    platform::Hwnd quitButton_ = 0;
};

}  // namespace cwx
