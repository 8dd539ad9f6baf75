#pragma once
#include <array>

#include "ui/editor/EditorPage.h"

namespace cwx {

// One way of ringing: its label (translated) and the ring script stored in "Ring Mode".
struct RingMode {
    std::wstring_view label;
    std::wstring_view script;
};
inline constexpr std::array<RingMode, 15> ringModeTable = {{
    {L"Display", L"a"},
    {L"Flash", L"af1w60f0"},
    {L"Ring", L"apw3r"},
    {L"Ring Once", L"ap"},
    {L"Increasing Ring", L"c50apw3c150r"},
    {L"Vibrate Then Ring", L"v3w3apw3r"},
    {L"Vibrate", L"av3w3r"},
    {L"Short Vibrate", L"av1w3r"},
    {L"Vibrate Long Then Ring", L"v3w3v3w3apw3r"},
    {L"Vibrate And Ring", L"av0pw3r"},
    {L"Increasing Ring And Vibrate", L"c50apv3w3c150r"},
    {L"Fast Vibrate And Flash", L"af1v1w1f0r"},
    {L"Short Vibrate And Ring", L"av1w2v1w2v1w2p"},
    {L"Continuous Vibration", L"av3w0r"},
    {L"Continuous Ring", L"apw0r"},
}};

// "Phone": how the phone rings, with which tone, whether it answers by itself after a number of
// rings, and the SIM code entered when the radio comes on. The SIM code is typed into a
// password field and kept in the mode only in protected form.
class PhonePage : public EditorPage {
public:
    using EditorPage::EditorPage;
    void create(const LanguageFile& language) override;
    void fill(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;
    // The SIM code field is usable only while its box is checked.
    void enable(int flag) override;

    static constexpr int simCodeLength = 8;

private:
    platform::Hwnd ringModeList_ = 0;
    platform::Hwnd keyboardButton_ = 0;
    platform::Hwnd ringToneList_ = 0;
    platform::Hwnd ringToneBox_ = 0;
    platform::Hwnd answerCountList_ = 0;
    platform::Hwnd answerBox_ = 0;
    platform::Hwnd simCodeBox_ = 0;
    platform::Hwnd simCodeField_ = 0;
};

}  // namespace cwx
