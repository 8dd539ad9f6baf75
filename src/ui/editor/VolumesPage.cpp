/*
 * Offers a list of six levels for each of three volumes and stores the choice in the mode. The
 * levels start at 0 and have no gaps, so the list position is itself the stored number: "03" is at
 * position 3 and is stored as 3. fill has to add the entries before load can select one.
 */
#include "ui/editor/VolumesPage.h"

#include "store/WideText.h"

namespace cwx {

void VolumesPage::create(const LanguageFile& language) {
    using platform::ControlKind;
    int y = 85;
    for (auto& volume : volumes_) {
        add(ControlKind::StaticText, language.translate(volume.key), pageLabelStyle, 20, y, 130, 30);
        volume.list = add(ControlKind::ComboBox, L"", pageListStyle, 167, y - 2, 40, 100);
        y += 30;
    }
}

void VolumesPage::fill(const LanguageFile&) {
    for (auto& volume : volumes_) {
        for (std::wstring_view level : {L"00", L"01", L"02", L"03", L"04", L"05"})
            ui().comboAddString(volume.list, level);
        ui().comboSetSelection(volume.list, 0);
    }
}

void VolumesPage::load(int) {
    for (auto& volume : volumes_)
        ui().comboSetSelection(volume.list, wtoi(host_.editedMode().get(volume.key)));
}

bool VolumesPage::command(platform::Hwnd sender, std::uint32_t code) {
    for (auto& volume : volumes_) {
        if (sender != volume.list)
            continue;
        // Other notifications from the list are reported as handled but store nothing.
        if (code == platform::CBN_SELCHANGE)
            host_.store(volume.key, decimalText(ui().comboSelection(volume.list)));
        return true;
    }
    return false;
}

}  // namespace cwx
