/*
 * Ties three lists to three keys of the edited mode, with the selected position as the stored
 * number. choices_ and kEntries are matched by index and must keep the same order. The order of
 * the entries is part of the stored data: moving one would change what existing modes mean.
 */
#include "ui/editor/CommunicationPage.h"

#include <initializer_list>

#include "store/WideText.h"

namespace cwx {

namespace {
// The entries of the radio, Bluetooth and headset lists; an entry's position is its value.
const std::initializer_list<std::wstring_view> kEntries[3] = {
    {L"Radio Off", L"Radio On", L"No Change"},
    {L"BT Off", L"BT Connectable (MS)", L"BT Discoverable (MS)", L"No Change", L"BT On (Widcomm)",
     L"Turn on BT/Headset On Call (MS)", L"Turn on BT/Headset On Call (Widcomm)"},
    {L"Headset Off", L"Headset On", L"No Change"},
};
}  // namespace

void CommunicationPage::create(const LanguageFile&) {
    int y = 78;
    for (auto& choice : choices_) {
        // The height of a combo box includes its dropped list, so 140 fits rows that are only 25
        // apart.
        choice.list = add(platform::ControlKind::ComboBox, L"", pageListStyle, 20, y, 200, 140);
        y += 25;
    }
}

void CommunicationPage::fill(const LanguageFile& language) {
    for (std::size_t i = 0; i < std::size(choices_); ++i)
        for (std::wstring_view entry : kEntries[i])
            ui().comboAddString(choices_[i].list, language.translate(entry));
}

void CommunicationPage::load(int) {
    // A value outside a list leaves it without a selection.
    for (auto& choice : choices_)
        ui().comboSetSelection(choice.list, wtoi(host_.editedMode().get(choice.key)));
}

bool CommunicationPage::command(platform::Hwnd sender, std::uint32_t code) {
    for (auto& choice : choices_) {
        if (sender != choice.list)
            continue;
        // Other notifications of these lists are claimed too, but store nothing.
        if (code == platform::CBN_SELCHANGE)
            host_.store(choice.key, decimalText(ui().comboSelection(choice.list)));
        return true;
    }
    return false;
}

}  // namespace cwx
