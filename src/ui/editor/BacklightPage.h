#pragma once
#include "ui/editor/EditorPage.h"

namespace cwx {

// "Backlight Battery" and "Backlight Power": when the backlight goes off, whether a tap on the
// screen turns it on, and its brightness, for one power source.
//
// On battery the timeout list also keeps a timeout while its box is unchecked: choosing one
// then stores it as the timeout the device remembers for when the backlight is set to time
// out again (`BatteryTimeoutUncheckedBatt`), and the backlight stays on. On external power a
// timeout chosen while the box is unchecked checks the box, since the backlight then times out.
class BacklightPage : public EditorPage {
public:
    BacklightPage(PageHost& host, PowerSource source);
    void create(const LanguageFile& language) override;
    void fill(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;

    // Whether the device is one whose backlight has only the levels 0 to 5: its model text
    // (HKCU "\System" "ModelID") contains "wiz" in any case.
    [[nodiscard]] static bool hasShortBrightnessScale(platform::Registry& registry);

private:
    struct Keys {
        std::wstring_view boxLabel;
        std::wstring_view timeout;
        std::wstring_view brightness;
        std::wstring_view onTap;
    };
    [[nodiscard]] const Keys& keys() const;
    void loadTimeout(int seconds);
    void chooseTimeout();
    void pressTimeoutBox();
    // The seconds the selected entry of the timeout list stands for.
    [[nodiscard]] int selectedSeconds();

    PowerSource source_;
    platform::Hwnd timeoutBox_ = 0;
    platform::Hwnd timeoutList_ = 0;
    platform::Hwnd tapBox_ = 0;
    platform::Hwnd brightnessList_ = 0;
};

}  // namespace cwx
