#include "schedule/Companions.h"

#include <string>

#include "store/WideText.h"

namespace cwx {

namespace {

// The window text buffers hold 260 and 50 characters with their terminator.
constexpr std::size_t kTitleTextLimit = 259;
constexpr std::size_t kTodayTextLimit = 49;

std::wstring limitedText(platform::WindowStation& windows, platform::Hwnd window, std::size_t limit) {
    auto text = windows.getWindowText(window);
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

bool isTodayItem(platform::WindowStation& windows, platform::Hwnd window) {
    return lowerCase(limitedText(windows, window, kTodayTextLimit)).find(L"cwxtoday") != std::wstring::npos;
}

// Depth-first: the window, then its children, then its later siblings (iteratively, so a long
// row of siblings does not deepen the recursion).
void refreshTree(platform::WindowStation& windows, platform::Hwnd first) {
    for (platform::Hwnd window = first; window != 0;
         window = windows.getWindow(window, platform::GetWindowCommand::Next)) {
        if (isTodayItem(windows, window))
            windows.sendMessage(window, WM_CWX_REFRESH, 0, 0);
        refreshTree(windows, windows.getWindow(window, platform::GetWindowCommand::Child));
    }
}

}  // namespace

platform::Hwnd findTopLevelWindow(platform::WindowStation& windows, std::wstring_view title) {
    for (platform::Hwnd window : windows.enumWindows()) {
        if (limitedText(windows, window, kTitleTextLimit) == title)
            return window;
    }
    return 0;
}

void refreshCompanions(platform::WindowStation& windows) {
    refreshTree(windows, windows.desktopWindow());
    if (platform::Hwnd tray = findTopLevelWindow(windows, L"CWXTray"))
        windows.sendMessage(tray, WM_CWX_REFRESH, 0, 0);
}

}  // namespace cwx
