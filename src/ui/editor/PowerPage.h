#pragma once
#include "ui/editor/EditorPage.h"

namespace cwx {

// "Power": after how many minutes without use the device turns itself off, on battery and on
// external power; an unchecked box means never. A time chosen while its box is unchecked
// checks the box, since the device then turns off after it.
class PowerPage : public EditorPage {
public:
    using EditorPage::EditorPage;
    void create(const LanguageFile& language) override;
    void fill(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;

private:
    struct Source {
        std::wstring_view key;
        std::wstring_view boxLabel;
        int y = 0;
        platform::Hwnd box = 0;
        platform::Hwnd list = 0;
    };
    void loadSource(Source& source, int seconds);
    Source battery_{L"PowerBatt", L"On battery power - Turn off device if not used for", 84};
    Source external_{L"PowerAC", L"On external power - Turn off device if not used for", 145};
};

}  // namespace cwx
