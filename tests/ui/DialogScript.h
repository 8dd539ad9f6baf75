#pragma once
#include <functional>
#include <string>
#include <vector>

#include "UiFixture.h"

namespace cwx::test {

// Acts on nested dialogs as a person would: each dialog that opens runs the next step of the
// script with its handle; a step that opens another dialog sees that dialog's step run inside it.
class DialogsFixture : public UiFixture {
protected:
    using Step = std::function<void(platform::Hwnd dialog)>;
    void script(std::vector<Step> steps) {
        steps_ = std::move(steps);
        stepsRun = 0;
        whileShown([this](platform::Hwnd dialog) {
            std::size_t step = stepsRun++;
            if (step < steps_.size())
                steps_[step](dialog);
        });
    }

    // The control of the dialog showing the text (the first in creation order); 0 when none.
    platform::Hwnd controlShowing(platform::Hwnd dialog, std::wstring_view text) {
        for (const auto& control : test.ui.controls(dialog))
            if (control.text == text)
                return control.handle;
        return 0;
    }
    std::optional<device::ControlView> viewOf(platform::Hwnd control) { return test.ui.control(control); }
    // The controls of a kind, in creation order.
    std::vector<device::ControlView> controlsOfKind(platform::Hwnd dialog, platform::ControlKind kind) {
        std::vector<device::ControlView> result;
        for (const auto& control : test.ui.controls(dialog))
            if (control.kind == kind)
                result.push_back(control);
        return result;
    }
    // Taps the button and expects a person could.
    void tap(platform::Hwnd dialog, std::wstring_view label) {
        EXPECT_TRUE(test.ui.tapButton(dialog, label)) << "no tappable button \"" << std::string(label.begin(), label.end())
                                                      << "\"";
    }
    // What a question dialog said, and the answer given to it.
    Step answer(std::wstring* said, std::wstring_view button) {
        return [this, said, button](platform::Hwnd dialog) {
            auto texts = test.ui.shownTexts(dialog);
            if (said && !texts.empty())
                *said = texts.front();
            tap(dialog, button);
        };
    }

    std::size_t stepsRun = 0;

private:
    std::vector<Step> steps_;
};

}  // namespace cwx::test
