/*
 * Runs one modal dialog per call of show and notes what the controls tell it. show first stores
 * act in the fake loop and then opens the dialog, whose procedure calls setUp at WM_INITDIALOG and
 * appends commands and notifications to events. Tests compare events afterwards, but must read the
 * state of a control inside act, while the dialog still exists. The hooks onNotify and onMessage
 * have to be set before show.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/RecordingPlatform.h"

namespace cwx::test {

// A dialog on the headless screen over the recording fakes: setUp builds its controls at
// WM_INITDIALOG, act plays the person while its modal loop waits. Every WM_COMMAND and
// WM_NOTIFY the dialog gets is noted in order.
class ControlsFixture : public ::testing::Test {
protected:
    // Compared as a whole, so a command, which fills only the first three fields, must leave the
    // others at their defaults.
    struct Event {
        std::uint32_t message = 0;
        std::int32_t code = 0;
        platform::Hwnd from = 0;
        platform::TreeItem item = 0;
        std::uint32_t action = 0;
        int row = -1;
        platform::Point point;
        friend bool operator==(const Event&, const Event&) = default;
    };
    static Event command(platform::Hwnd from, std::uint32_t code) { return {platform::WM_COMMAND, std::int32_t(code), from}; }

    void show(const std::function<void(platform::Hwnd dialog)>& setUp, const std::function<void(platform::Hwnd dialog)>& act) {
        // Has to be in place before dialogBox, which does not return until its loop has run. act
        // is copied because the loop keeps this function after show ends.
        test.loop.onRun = [this, act] {
            auto dialogs = ui().dialogs();
            if (!dialogs.empty())
                act(dialogs.front());
        };
        ui().dialogBox(L"Test", {0x887B59, 0xF9EFDF},
                       [this, setUp](platform::Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                                     platform::LParam lParam) -> platform::LResult {
                           if (message == platform::WM_INITDIALOG)
                               setUp(dialog);
                           if (message == platform::WM_COMMAND)
                               events.push_back(command(platform::Hwnd(lParam), platform::commandCode(wParam)));
                           if (message == platform::WM_NOTIFY) {
                               const auto& n = platform::notificationOf(lParam);
                               events.push_back({message, n.code, n.from, n.item, n.action, n.row, n.point});
                               // The hook's answer becomes the dialog's, which is how a test
                               // refuses an expansion. With onNotify set, onMessage gets no
                               // WM_NOTIFY.
                               if (onNotify)
                                   return onNotify(n);
                           }
                           if (onMessage)
                               onMessage(dialog, message, wParam, lParam);
                           return 0;
                       });
    }
    device::DeviceUi& ui() { return test.ui; }
    platform::Hwnd make(platform::Hwnd dialog, platform::ControlKind kind, std::uint32_t style, platform::Rect rect,
                        std::wstring_view text = L"") {
        return ui().createControl(dialog, kind, text, style, rect);
    }
    // Only the events of one kind of message.
    std::vector<Event> notifications() const {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.message == platform::WM_NOTIFY)
                out.push_back(e);
        return out;
    }

    TestPlatform test;
    std::vector<Event> events;
    std::function<platform::LResult(const platform::Notification&)> onNotify;
    std::function<void(platform::Hwnd, std::uint32_t, platform::WParam, platform::LParam)> onMessage;
};

}  // namespace cwx::test
