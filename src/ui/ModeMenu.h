#pragma once
#include <array>
#include <functional>

#include "ui/DialogFramework.h"

namespace cwx {

// The dialog "CWXMenu": one button per mode that exists, then "Settings" and "Quit". A mode
// button applies that mode and makes it the default; "Settings" shows the tools window, then
// applies the default mode and arms the next wake-up. Either way the companions are told and
// the menu closes.
class ModeMenu {
public:
    // showTools shows the tools window and returns when it has closed.
    ModeMenu(UiContext& context, std::function<void()> showTools);
    // Returns when the menu has closed, or at once when a menu is already shown.
    void show();

private:
    platform::LResult handle(platform::Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                             platform::LParam lParam);
    void setUp();
    // mode 0: "Settings".
    void applyMenuChoice(int mode);

    UiContext& context_;
    std::function<void()> showTools_;
    int displayScale_ = 1;
    int defaultMode_ = 0;
    platform::Hwnd dialog_ = 0;
    std::array<platform::Hwnd, 8> modeButtons_{};  // by mode number 1 to 7; 0 where that mode does not load
    platform::Hwnd quitButton_ = 0;
    platform::Hwnd settingsButton_ = 0;
};

}  // namespace cwx
