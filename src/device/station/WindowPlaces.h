#pragma once
// What the screen tells the window station about the windows it shows, so that any process of
// the device can compose the whole screen and knows which window is in front.
#include <cstdint>

#include "platform/Windows.h"

namespace cwx::device {

// Where a window shows: a top-level window on the screen, a child in its parent.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// The screen's layers: the desktop (the Today screen) behind every window, the shell's bars
// (taskbar, input panel) above every window; everything else in between.
enum class WindowLayer : int { Desktop = -1, Normal = 0, ShellBar = 1 };

enum class Visibility { Hidden, Shown };

class WindowPlaces {
public:
    virtual ~WindowPlaces() = default;
    // false for a window that does not exist (any more).
    virtual bool placeWindow(platform::Hwnd window, WindowPlace place) = 0;
    // Showing, hiding (and destroying) a top-level window may change the window in front, which
    // then gets WM_ACTIVATE, as does the one that lost the front.
    virtual bool showWindow(platform::Hwnd window, Visibility visibility) = 0;
    // The SHFS_* flags of a window: what of the shell it hides while it is in front.
    virtual bool setFullScreenFlags(platform::Hwnd window, std::uint32_t flags) = 0;
    // The shell's input panel, one for the whole device.
    virtual void showInputPanel(Visibility visibility) = 0;
    // Something inside a shown window changed (a text, a state, a picture).
    virtual void markChanged() = 0;
};

}  // namespace cwx::device
