#pragma once
#include <array>

#include "ui/editor/EditorPage.h"

namespace cwx {

// How long a notification flashes the light: the label (translated) and the minutes stored.
struct FlashDuration {
    std::wstring_view label;
    int minutes = 0;
};
inline constexpr std::array<FlashDuration, 8> flashDurations = {{
    {L"No Limit", 0},
    {L"5 minutes", 5},
    {L"10 minutes", 10},
    {L"15 minutes", 15},
    {L"20 minutes", 20},
    {L"30 minutes", 30},
    {L"45 minutes", 45},
    {L"60 minutes", 60},
}};

// The option bits of a notification entry as the page shows them.
namespace notificationOption {
inline constexpr int playSound = 0x1;
inline constexpr int vibrate = 0x2;
inline constexpr int flash = 0x4;
inline constexpr int display = 0x8;
inline constexpr int repeat = 0x10;
inline constexpr int always = 0x40000000;
}  // namespace notificationOption

// "Notifications": for each notification event of the phone, whether it plays a sound (which
// one, repeated or not), shows a message, vibrates and flashes the light (for how long). The
// events are the entries of the mode; those the phone has and the mode lacks are added when a
// mode is loaded. The ">" button plays the chosen sound.
class NotificationsPage : public EditorPage {
public:
    using EditorPage::EditorPage;
    void create(const LanguageFile& language) override;
    void fill(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;

private:
    void showNotificationEvent(std::wstring_view name);
    void storeNotificationEvent();

    platform::Hwnd eventList_ = 0;
    platform::Hwnd playSoundBox_ = 0;
    platform::Hwnd soundList_ = 0;
    platform::Hwnd repeatBox_ = 0;
    platform::Hwnd testButton_ = 0;
    platform::Hwnd displayBox_ = 0;
    platform::Hwnd vibrateBox_ = 0;
    platform::Hwnd flashBox_ = 0;
    platform::Hwnd durationList_ = 0;
};

}  // namespace cwx
