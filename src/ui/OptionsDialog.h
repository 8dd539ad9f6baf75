#pragma once
#include "ui/DialogFramework.h"

namespace cwx {

// The options: whether the watcher follows phone and calendar events, and whether switching
// by calendar and by time is allowed. Every tap on a box is written to the global settings file
// at once; the two "Handle" boxes also steer a running watcher and close it when both are off.
class OptionsDialog {
public:
    explicit OptionsDialog(UiContext& context);
    // Returns when the dialog has ended.
    void show();

    // Messages to the watcher window "CWXWnd".
    static constexpr std::uint32_t followPhone = platform::WM_USER + 553;
    static constexpr std::uint32_t followCalendar = platform::WM_USER + 554;
    static constexpr std::uint32_t stopPhone = platform::WM_USER + 555;
    static constexpr std::uint32_t stopCalendar = platform::WM_USER + 556;

private:
    platform::LResult handle(platform::Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                             platform::LParam lParam);
    void setUp();
    void storeSwitch(platform::Hwnd box, std::wstring_view key);
    void storeWatches();

    UiContext& context_;
    int displayScale_ = 1;
    platform::Hwnd dialog_ = 0;
    platform::Hwnd handleHeading_ = 0;
    platform::Hwnd calendarEvents_ = 0;
    platform::Hwnd phoneEvents_ = 0;
    platform::Hwnd firstFrame_ = 0;
    platform::Hwnd switchesHeading_ = 0;
    platform::Hwnd calendarBased_ = 0;
    platform::Hwnd timeBased_ = 0;
    platform::Hwnd secondFrame_ = 0;
    platform::Hwnd quitButton_ = 0;
};

}  // namespace cwx
