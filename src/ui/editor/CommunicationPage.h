#pragma once
#include "ui/editor/EditorPage.h"

namespace cwx {

// "Communication": what a mode does to the radio, Bluetooth and the Bluetooth headset. Each
// list stores its position in its key.
class CommunicationPage : public EditorPage {
public:
    using EditorPage::EditorPage;
    void create(const LanguageFile& language) override;
    void fill(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;

private:
    struct Choice {
        std::wstring_view key;
        platform::Hwnd list = 0;
    };
    Choice choices_[3] = {{L"Radio State"}, {L"BT State"}, {L"Headset State"}};
};

}  // namespace cwx
