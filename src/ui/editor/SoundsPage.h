#pragma once
#include "ui/editor/EditorPage.h"

namespace cwx {

// "Sounds": which classes of sounds the phone plays, stored together in "Sound" as
// 4 × events + 2 × programs + 1 × notifications. Notification sounds go only with program
// sounds: the notifications box is usable only while the programs box is checked.
class SoundsPage : public EditorPage {
public:
    using EditorPage::EditorPage;
    void create(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;
    void enable(int flag) override;

private:
    platform::Hwnd eventsBox_ = 0;
    platform::Hwnd programsBox_ = 0;
    platform::Hwnd notificationsBox_ = 0;
};

}  // namespace cwx
