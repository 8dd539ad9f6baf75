/*
 * Turns three check boxes into the single number stored under "Sound", and back. load splits the
 * stored number into its bits, and command adds the bits up again after each click. The
 * notifications box depends on the programs box, so load, command and enable each set its usable
 * state anew.
 */
#include "ui/editor/SoundsPage.h"

#include "store/WideText.h"

namespace cwx {

namespace {
constexpr std::uint32_t kWrappingCheckStyle = pageCheckStyle | platform::BS_MULTILINE;
}  // namespace

void SoundsPage::create(const LanguageFile& language) {
    using platform::ControlKind;
    eventsBox_ = add(ControlKind::CheckBox, language.translate(L"Events (warnings, system events ...)"),
                     kWrappingCheckStyle, 20, 78, 180, 38);
    programsBox_ = add(ControlKind::CheckBox, language.translate(L"Programs"), kWrappingCheckStyle, 20, 113, 180, 38);
    notificationsBox_ = add(ControlKind::CheckBox, language.translate(L"Notifications (alarms, reminders)"),
                            kWrappingCheckStyle, 40, 148, 180, 38);
}

void SoundsPage::load(int) {
    // The values the boxes can make; any other value leaves the boxes as they were.
    int sound = wtoi(host_.editedMode().get(L"Sound"));
    // 1 and 5 are missing because they would mean notifications without programs. 6, for example,
    // checks events and programs.
    if (sound == 0 || sound == 2 || sound == 3 || sound == 4 || sound == 6 || sound == 7) {
        setChecked(eventsBox_, (sound & 4) != 0);
        setChecked(programsBox_, (sound & 2) != 0);
        setChecked(notificationsBox_, (sound & 1) != 0);
    }
    setEnabled(notificationsBox_, checked(programsBox_));
}

bool SoundsPage::command(platform::Hwnd sender, std::uint32_t) {
    if (sender != eventsBox_ && sender != programsBox_ && sender != notificationsBox_)
        return false;
    if (sender == programsBox_) {
        // The dependent box is cleared before the sum is formed, so unchecking programs turns 7
        // into 4 and not 5.
        if (!checked(programsBox_))
            setChecked(notificationsBox_, false);
        setEnabled(notificationsBox_, checked(programsBox_));
    }
    int sound = (checked(eventsBox_) ? 4 : 0) + (checked(programsBox_) ? 2 : 0) + (checked(notificationsBox_) ? 1 : 0);
    host_.store(L"Sound", decimalText(sound));
    return true;
}

void SoundsPage::enable(int flag) {
    EditorPage::enable(flag);
    // This comes after the base call so that the state of the programs box has the last word on an
    // enabled page.
    setEnabled(notificationsBox_, flag != 0 && checked(programsBox_));
}

}  // namespace cwx
