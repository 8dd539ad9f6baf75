/*
 * Lets the user set, for battery and for external power, how long the device waits before it turns
 * off. Stored values are seconds, while the lists show minutes, and a stored 0 stands for an
 * unchecked box. create must run first because fill and load use the handles it keeps, and fill
 * must run before load, which selects among the entries fill added. From then on command stores a
 * new value as soon as a box or list changes.
 */
#include "ui/editor/PowerPage.h"

#include "store/WideText.h"

namespace cwx {

namespace {
constexpr std::uint32_t kMultilineCheckStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_MULTILINE
        | platform::BS_AUTOCHECKBOX;
// The lists' entries are minutes.
constexpr std::wstring_view kBatteryMinutes[] = {L"1", L"2", L"3", L"4", L"5"};
constexpr std::wstring_view kExternalMinutes[] = {L"1", L"2", L"5", L"10", L"15", L"30"};
}  // namespace

void PowerPage::create(const LanguageFile& language) {
    using platform::ControlKind;
    for (Source* source : {&battery_, &external_}) {
        source->box = add(ControlKind::CheckBox, language.translate(source->boxLabel), kMultilineCheckStyle, 20,
                          source->y, 145, 52);
        source->list = add(ControlKind::ComboBox, L"", pageListStyle, 170, source->y + 10, 45, 100);
    }
}

void PowerPage::fill(const LanguageFile&) {
    for (std::wstring_view minutes : kBatteryMinutes)
        ui().comboAddString(battery_.list, minutes);
    for (std::wstring_view minutes : kExternalMinutes)
        ui().comboAddString(external_.list, minutes);
    ui().comboSetSelection(battery_.list, 0);
    ui().comboSetSelection(external_.list, 0);
}

void PowerPage::load(int) {
    loadSource(battery_, wtoi(host_.editedMode().get(battery_.key)));
    loadSource(external_, wtoi(host_.editedMode().get(external_.key)));
}

// The two sources are told apart by address, so the caller must pass battery_ or external_ itself;
// a copy would be treated as external.
void PowerPage::loadSource(Source& source, int seconds) {
    if (seconds == 0) {
        // Never: the list waits, disabled, on a middle entry.
        setChecked(source.box, false);
        setEnabled(source.list, false);
        // Position 2 is 3 minutes in the battery list, and position 4 is 15 minutes in the
        // external one.
        ui().comboSetSelection(source.list, &source == &battery_ ? 2 : 4);
        return;
    }
    setChecked(source.box, true);
    setEnabled(source.list, true);
    int minutes = seconds / 60;
    if (&source == &battery_) {
        // A time that is not in the list shows no entry.
        ui().comboSetSelection(source.list, minutes - 1);
        return;
    }
    for (int position = 0; position < int(std::size(kExternalMinutes)); ++position)
        if (wtoi(kExternalMinutes[position]) == minutes) {
            ui().comboSetSelection(source.list, position);
            return;
        }
    // Any other time keeps the entry shown before.
}

bool PowerPage::command(platform::Hwnd sender, std::uint32_t code) {
    for (Source* source : {&battery_, &external_}) {
        if (sender == source->list) {
            if (code == platform::CBN_SELCHANGE) {
                setChecked(source->box, true);
                // The chosen entry is turned back into seconds, so "10" is stored as 600.
                host_.store(source->key, decimalText(wtoi(selectedText(source->list)) * 60));
            }
            return true;
        }
        if (sender == source->box) {
            bool on = checked(source->box);
            setEnabled(source->list, on);
            if (on)
                ui().comboSetSelection(source->list, 0);
            // Both lists begin with one minute, so 60 matches entry 0, which was just selected.
            host_.store(source->key, on ? L"60" : L"0");
            return true;
        }
    }
    return false;
}

}  // namespace cwx
