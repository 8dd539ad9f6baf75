#pragma once
#include "ui/editor/EditorPage.h"

namespace cwx {

// "Volumes": the system, phone and speaker volumes, each a level 0 to 5.
class VolumesPage : public EditorPage {
public:
    using EditorPage::EditorPage;
    void create(const LanguageFile& language) override;
    void fill(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;

private:
    struct Volume {
        std::wstring_view key;
        platform::Hwnd list = 0;
    };
    Volume volumes_[3] = {{L"System Volume"}, {L"Phone Volume"}, {L"Speaker Volume"}};
};

}  // namespace cwx
