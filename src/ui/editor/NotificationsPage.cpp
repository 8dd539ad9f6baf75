/*
 * Edits the notification entries of the mode, one event at a time. load lists the events,
 * showNotificationEvent unpacks the chosen entry into the controls, and storeNotificationEvent
 * packs the controls back into an entry in memory. The event's name, as read from the list, is the
 * key in both directions. fill must run before load, because showing an entry selects positions in
 * the sound and duration lists.
 */
#include "ui/editor/NotificationsPage.h"

#include "platform/Audio.h"
#include "ui/editor/SoundLists.h"

namespace cwx {

void NotificationsPage::create(const LanguageFile& language) {
    using platform::ControlKind;
    eventList_ = add(ControlKind::ComboBox, L"", pageListStyle, 20, 78, 200, 150);
    playSoundBox_ = add(ControlKind::CheckBox, language.translate(L"Play Sound"), pageCheckStyle, 20, 102, 90, 20);
    soundList_ = add(ControlKind::ComboBox, L"", pageListStyle, 120, 102, 100, 140);
    repeatBox_ = add(ControlKind::CheckBox, language.translate(L"Repeat"), pageCheckStyle, 40, 124, 120, 20);
    testButton_ = add(ControlKind::PushButton, L">", pageButtonStyle, 200, 124, 20, 18);
    displayBox_ = add(ControlKind::CheckBox, language.translate(L"Display"), pageCheckStyle, 20, 146, 120, 20);
    vibrateBox_ = add(ControlKind::CheckBox, language.translate(L"Vibrate"), pageCheckStyle, 150, 146, 70, 20);
    flashBox_ = add(ControlKind::CheckBox, language.translate(L"Flash for"), pageCheckStyle, 20, 168, 110, 20);
    durationList_ = add(ControlKind::ComboBox, L"", pageListStyle, 136, 168, 85, 150);
}

void NotificationsPage::fill(const LanguageFile& language) {
    // Added in table order, so a position in the list is also an index into flashDurations when an
    // entry is shown or stored.
    for (const auto& duration : flashDurations)
        ui().comboAddString(durationList_, language.translate(duration.label));
    ui().comboSetSelection(durationList_, 0);
    for (const auto& sound : listSystemSounds(host_.context().platform.files))
        ui().comboAddString(soundList_, sound);
    ui().comboSetSelection(soundList_, 0);
}

void NotificationsPage::load(int) {
    TagFile& mode = host_.editedMode();
    // Events of the phone the mode has no entry for get one; this alone does not count as a change.
    mode.captureNotifications(host_.context().platform.registry);

    // The same event position stays chosen from one mode to the next.
    int position = ui().comboSelection(eventList_);
    // Emptying the list loses its selection, which is why the position was read first.
    ui().comboResetContent(eventList_);
    int count = mode.countNotifications();
    for (int i = 0; i < count; ++i) {
        std::wstring name, wave;
        int options = 0, duration = 0;
        mode.getNotificationAt(i, name, options, duration, wave);
        ui().comboAddString(eventList_, name);
    }
    // No selection yet, or a position past the end of a shorter list, falls back to the first
    // event.
    if (position < 0 || position >= ui().comboCount(eventList_))
        position = 0;
    ui().comboSetSelection(eventList_, position);
    showNotificationEvent(selectedText(eventList_));
}

bool NotificationsPage::command(platform::Hwnd sender, std::uint32_t code) {
    if (sender == eventList_) {
        if (code == platform::CBN_SELCHANGE) {
            host_.markChanged();
            showNotificationEvent(selectedText(eventList_));
        }
    } else if (sender == soundList_ || sender == durationList_) {
        if (code == platform::CBN_SELCHANGE)
            storeNotificationEvent();
    } else if (sender == playSoundBox_ || sender == displayBox_ || sender == repeatBox_ || sender == vibrateBox_ ||
               sender == flashBox_) {
        storeNotificationEvent();
    } else if (sender == testButton_) {
        // The list holds bare names: a sound called Ding is played from \windows\Ding.wav.
        // SND_ASYNC lets the call return while the sound is still playing.
        std::wstring sound = selectedText(soundList_);
        if (!sound.empty())
            host_.context().platform.audio.playSound(L"\\windows\\" + sound + L".wav", platform::SND_ASYNC);
    } else {
        return false;
    }
    return true;
}

// Clears the boxes first, so an entry whose options cannot be read as known bits leaves them all
// unticked instead of showing those of the previous event.
void NotificationsPage::showNotificationEvent(std::wstring_view name) {
    namespace bit = notificationOption;
    for (platform::Hwnd box : {playSoundBox_, repeatBox_, displayBox_, flashBox_, vibrateBox_})
        setChecked(box, false);
    // No event chosen (a mode without entries): nothing to show.
    if (name.empty())
        return;
    int options = 0, duration = 0;
    std::wstring wave;
    host_.editedMode().getNotification(name, options, duration, wave);

    // The wider type keeps the subtraction from overflowing when the stored options are negative.
    // For example, 0x40000013 leaves 19, which lies in the repeat range of 16 to 31; taking off 16
    // leaves 3, so sound and vibrate are ticked.
    long long shown = static_cast<long long>(options) - bit::always;
    if (shown >= bit::repeat && shown < 2 * bit::repeat) {
        setChecked(repeatBox_, true);
        shown -= bit::repeat;
    }
    // A remainder below 0 or still 16 and above holds something other than the four low bits, and
    // no box is set from it.
    if (shown >= 0 && shown < bit::repeat) {
        setChecked(playSoundBox_, (shown & bit::playSound) != 0);
        setChecked(vibrateBox_, (shown & bit::vibrate) != 0);
        setChecked(flashBox_, (shown & bit::flash) != 0);
        setChecked(displayBox_, (shown & bit::display) != 0);
    }

    // A duration the list does not offer keeps the list as it was.
    for (std::size_t i = 0; i < flashDurations.size(); ++i)
        if (flashDurations[i].minutes == duration)
            ui().comboSetSelection(durationList_, int(i));

    // An entry without a sound, or with one the list lacks, shows the first sound.
    int sound = wave.empty() ? platform::CB_ERR : ui().comboFindPrefix(soundList_, 0, wave);
    ui().comboSetSelection(soundList_, sound == platform::CB_ERR ? 0 : sound);
}

// Rebuilds the whole entry from the controls, whichever one was touched, so they must already show
// the chosen event.
void NotificationsPage::storeNotificationEvent() {
    namespace bit = notificationOption;
    std::wstring name = selectedText(eventList_);
    // Without a chosen event there is no entry to write (an empty name would match any entry).
    if (name.empty())
        return;
    int shown = (checked(playSoundBox_) ? bit::playSound : 0) | (checked(vibrateBox_) ? bit::vibrate : 0) |
                (checked(flashBox_) ? bit::flash : 0) | (checked(displayBox_) ? bit::display : 0);
    // Sound, display and repeat together give 1 + 8 + 16 = 25, stored as 0x40000019;
    // showNotificationEvent takes this apart again.
    int options = bit::always + shown + (checked(repeatBox_) ? bit::repeat : 0);
    int position = ui().comboSelection(durationList_);
    // Position 5 gives 30 minutes. Without a selection the duration is 0, the same value as No
    // Limit.
    int duration = position >= 0 && position < int(flashDurations.size()) ? flashDurations[std::size_t(position)].minutes : 0;
    host_.editedMode().setNotification(name, options, duration, selectedText(soundList_));
    host_.markChanged();
}

}  // namespace cwx
