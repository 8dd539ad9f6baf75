#pragma once
#include <cstdint>
#include <functional>

#include "platform/Windows.h"

namespace cwx::platform {

// A timer's callback, called with WM_TIMER on the loop's thread.
using TimerCallback = std::function<void(Hwnd window, std::uint32_t message, std::uintptr_t id, std::uint32_t tickMs)>;

// The calling thread's message loop: messages sent and posted to its windows, timers and the
// device's event sources (telephony, file watches, screen input). It sleeps while idle.
class MessageLoop {
public:
    virtual ~MessageLoop() = default;
    // Waits for and dispatches messages until postQuitMessage; returns the quit code.
    // May be nested (a modal loop inside another).
    virtual int run() = 0;
    // Ends the innermost run with the given code.
    virtual void postQuitMessage(int code) = 0;
    // Dispatches, without waiting, what is already queued: every message sent from another
    // thread or process (its sender waits for the answer), whatever its number, and the posted
    // messages whose numbers lie in [first, last]. Other posted messages stay queued.
    virtual void dispatchPending(std::uint32_t first, std::uint32_t last) = 0;
    // With a window and no callback the window gets WM_TIMER; with a callback the callback is
    // called. Setting an existing id again restarts it. Returns the timer's id, 0 on failure.
    virtual std::uintptr_t setTimer(Hwnd window, std::uintptr_t id, std::uint32_t periodMs, TimerCallback callback) = 0;
    virtual bool killTimer(Hwnd window, std::uintptr_t id) = 0;
};

}  // namespace cwx::platform
