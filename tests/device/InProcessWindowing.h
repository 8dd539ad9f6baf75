/*
 * Keeps windows and timers in plain maps so that a test can drive a program's window procedure and
 * timer callbacks directly. The station stores each window's procedure under a handle, and both
 * sending and posting a message run that procedure before returning. The loop stores timers until
 * fireAll calls them, and it remembers the quit code that run then returns. Nothing here waits or
 * runs by itself, so the order of events is the order of the test's calls.
 */
#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/MessageLoop.h"
#include "platform/Windows.h"

namespace cwx::test {

// Small stand-ins for one window of a device program (the shared TestPlatform has the recording
// station and loop; these keep a program's own window and timers in reach of a test).

// A window station of this process only: windows are made and messages sent to their procedures.
class InProcessWindowStation final : public platform::WindowStation {
public:
    struct Window {
        std::wstring className;
        std::wstring title;
        // Zero marks a top-level window; enumWindows and findWindow skip windows with any other
        // parent.
        platform::Hwnd parent = 0;
        platform::WindowProc proc;
    };
    std::map<platform::Hwnd, Window> windows;
    bool refuseCreate = false;

    // Handle 1 has no entry in windows, so messages sent to it are dropped and its title reads as
    // empty.
    platform::Hwnd desktopWindow() override { return 1; }
    // The map is ordered by handle and handles count upward, so windows come out in order of
    // creation.
    std::vector<platform::Hwnd> enumWindows() override {
        std::vector<platform::Hwnd> out;
        for (const auto& [hwnd, window] : windows)
            if (window.parent == 0)
                out.push_back(hwnd);
        return out;
    }
    platform::Hwnd getWindow(platform::Hwnd, platform::GetWindowCommand) override { return 0; }
    std::wstring getWindowText(platform::Hwnd window) override {
        auto it = windows.find(window);
        return it == windows.end() ? std::wstring() : it->second.title;
    }
    std::wstring getClassName(platform::Hwnd window) override {
        auto it = windows.find(window);
        return it == windows.end() ? std::wstring() : it->second.className;
    }
    // An absent class or title matches anything, while a given one must be equal in full. Among
    // several matches the oldest window wins, having the lowest handle.
    platform::Hwnd findWindow(std::optional<std::wstring_view> className,
                              std::optional<std::wstring_view> title) override {
        for (const auto& [hwnd, window] : windows)
            if (window.parent == 0 && (!className || *className == window.className) && (!title || *title == window.title))
                return hwnd;
        return 0;
    }
    // The procedure is stored but not called here, so it sees no message during creation.
    platform::Hwnd createWindow(std::wstring_view className, std::wstring_view title, platform::Hwnd parent,
                                platform::WindowProc proc) override {
        if (refuseCreate)
            return 0;
        platform::Hwnd hwnd = next_++;
        windows[hwnd] = Window{std::wstring(className), std::wstring(title), parent, std::move(proc)};
        return hwnd;
    }
    // Only the title of top-level windows is compared, whatever their class. A result of 0 can
    // mean that the title is taken or that refuseCreate is set.
    platform::Hwnd createWindowUnlessTitled(std::wstring_view className, std::wstring_view title,
                                            platform::WindowProc proc) override {
        return findWindow(std::nullopt, title) != 0 ? 0 : createWindow(className, title, 0, std::move(proc));
    }
    // Removes this entry alone: child windows stay in the map and the procedure gets no message.
    void destroyWindow(platform::Hwnd window) override { windows.erase(window); }
    bool setWindowText(platform::Hwnd, std::wstring_view) override { return false; }
    bool setForegroundWindow(platform::Hwnd) override { return false; }
    platform::LResult sendMessage(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam) override {
        auto it = windows.find(window);
        if (it == windows.end())
            return 0;
        auto proc = it->second.proc;  // the procedure may destroy its window
        return proc(window, message, wParam, lParam);
    }
    // Delivered at once, not queued: the procedure has finished by the time this returns, and its
    // result is dropped.
    bool postMessage(platform::Hwnd window, std::uint32_t message, platform::WParam wParam,
                     platform::LParam lParam) override {
        if (!windows.contains(window))
            return false;
        sendMessage(window, message, wParam, lParam);
        return true;
    }

private:
    // Starts above 0, which means no window, and 1, the desktop. It only grows, so a destroyed
    // window's handle is not given out again.
    platform::Hwnd next_ = 0x100;
};

// A message loop whose timers fire only when the test says so.
class ManualTimerLoop final : public platform::MessageLoop {
public:
    struct Timer {
        std::uint32_t periodMs = 0;
        platform::TimerCallback callback;
    };
    // Keyed by window and id together, so two windows can use the same id.
    std::map<std::pair<platform::Hwnd, std::uintptr_t>, Timer> timers;
    std::optional<int> quitCode;

    // Returns at once, with 0 if no quit code was posted.
    int run() override { return quitCode.value_or(0); }
    void postQuitMessage(int code) override { quitCode = code; }
    void dispatchPending(std::uint32_t, std::uint32_t) override {}
    // Setting the same window and id again replaces the period and callback.
    std::uintptr_t setTimer(platform::Hwnd window, std::uintptr_t id, std::uint32_t periodMs,
                            platform::TimerCallback callback) override {
        timers[{window, id}] = Timer{periodMs, std::move(callback)};
        return id;
    }
    bool killTimer(platform::Hwnd window, std::uintptr_t id) override { return timers.erase({window, id}) == 1; }

    // Fires every timer once, as if their periods had passed; false when none was set.
    bool fireAll() {
        if (timers.empty())
            return false;
        // Iterates over a copy because a callback may set or kill timers, which would change the
        // map during the loop. A timer killed by an earlier callback therefore still fires in this
        // round, and a new one waits for the next call.
        auto due = timers;
        for (auto& [key, timer] : due)
            if (timer.callback)
                timer.callback(key.first, platform::WM_TIMER, key.second, 0);
        return true;
    }
};

}  // namespace cwx::test
