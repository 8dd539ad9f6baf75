#pragma once
#include "ui/DialogFramework.h"

namespace cwx {

// A full-screen question titled "CWXTools": the message and one or two buttons.
class QuestionDialog {
public:
    explicit QuestionDialog(UiContext& context);
    // Shows the message with the first and second labels (an empty second label gives one
    // button), all translated; returns 1 or 2 for the button pressed, 0 when the dialog was
    // closed otherwise. Only 1 counts as consent.
    int ask(std::wstring_view message, std::wstring_view firstLabel, std::wstring_view secondLabel);

    // The longest message and label kept; longer translations are cut.
    static constexpr std::size_t maxMessage = 249;
    static constexpr std::size_t maxLabel = 49;

private:
    platform::LResult handle(platform::Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                             platform::LParam lParam);
    void setUp();

    UiContext& context_;
    int displayScale_ = 1;
    platform::Hwnd dialog_ = 0;
    std::wstring message_;
    std::wstring firstLabel_;
    std::wstring secondLabel_;
    platform::Hwnd firstButton_ = 0;
    platform::Hwnd secondButton_ = 0;
    platform::Hwnd messageText_ = 0;
    int answer_ = 0;
};

// Opens the file picker titled "CWXTools" with the filter (cut to 25 characters, copied as
// plain text) and returns the path chosen in it, empty when nothing was chosen.
[[nodiscard]] std::wstring openFilePicker(UiContext& context, std::wstring_view filter);

}  // namespace cwx
