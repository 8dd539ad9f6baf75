/*
 * Shows and edits the ringing, automatic answer and SIM code settings of the mode. load copies the
 * keys of the edited mode into the controls, and command stores a changed control back under its
 * key through the host, so the mode file itself is not touched here. For the ring tone and the SIM
 * code an empty value means switched off, whereas automatic answer has a separate key. fill must
 * run before load, which selects entries in the filled lists.
 */
#include "ui/editor/PhonePage.h"

#include "store/SettingsFiles.h"
#include "store/WideText.h"
#include "ui/editor/SoundLists.h"

namespace cwx {

namespace {
// Sorting means a tone's position says nothing about the order it was added in, so tones are found
// and stored by their text. The ring mode list stays unsorted because its positions index
// ringModeTable.
constexpr std::uint32_t kSortedListStyle = pageListStyle | platform::CBS_SORT;
constexpr std::uint32_t kRingsLabelStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::SS_LEFT;
constexpr std::uint32_t kSimFieldStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_BORDER | platform::WS_TABSTOP | platform::ES_CENTER;
}  // namespace

void PhonePage::create(const LanguageFile& language) {
    using platform::ControlKind;
    ringModeList_ = add(ControlKind::ComboBox, L"", pageListStyle, 20, 78, 172, 100);
    keyboardButton_ = add(ControlKind::PushButton, L"abc", pageButtonStyle, 198, 78, 30, 20);
    ringToneList_ = add(ControlKind::ComboBox, L"", kSortedListStyle, 20, 102, 190, 100);
    ringToneBox_ = add(ControlKind::CheckBox, L"", pageCheckStyle, 212, 102, 15, 20);
    answerCountList_ = add(ControlKind::ComboBox, L"", pageListStyle, 175, 157, 35, 90);
    answerBox_ = add(ControlKind::CheckBox, language.translate(L"AutoPickUp after"), pageCheckStyle, 20, 157, 120, 20);
    add(ControlKind::StaticText, language.translate(L"Rings"), kRingsLabelStyle, 39, 177, 190, 20);
    simCodeBox_ = add(ControlKind::CheckBox, language.translate(L"Sim Code"), pageCheckStyle, 20, 127, 80, 20);
    simCodeField_ = add(ControlKind::Edit, L"", kSimFieldStyle, 150, 127, 60, 18);
    ui().editSetLimit(simCodeField_, simCodeLength);
    ui().editSetPasswordChar(simCodeField_, L'*');
}

void PhonePage::fill(const LanguageFile& language) {
    for (const auto& ringMode : ringModeTable)
        ui().comboAddString(ringModeList_, language.translate(ringMode.label));
    // Position 0 stands for one ring and position 9 for ten; load subtracts 1 for this reason.
    for (int rings = 1; rings <= 10; ++rings)
        ui().comboAddString(answerCountList_, decimalText(rings));
    ui().comboSetSelection(answerCountList_, 0);
    for (const auto& tone : listAllRingTones(host_.context().platform.files, host_.context().platform.registry))
        ui().comboAddString(ringToneList_, tone);
    ui().comboSetSelection(ringToneList_, 0);
}

void PhonePage::load(int) {
    TagFile& mode = host_.editedMode();

    std::wstring tone = mode.get(L"Ring Tone");
    setChecked(ringToneBox_, !tone.empty());
    setEnabled(ringToneList_, !tone.empty());
    // A tone that is switched off or not in the list leaves the first entry selected, while the
    // box still tells whether the mode has a tone.
    int found = tone.empty() ? platform::CB_ERR : ui().comboFindPrefix(ringToneList_, 0, tone);
    ui().comboSetSelection(ringToneList_, found == platform::CB_ERR ? 0 : found);

    // A script the table does not hold shows as the first one and stays in the file as it is.
    ui().comboSetSelection(ringModeList_, 0);
    std::wstring script = lowerCase(mode.get(L"Ring Mode"));
    // Both sides are lowered, so a stored APW3R matches apw3r and selects position 2, Ring.
    for (std::size_t i = 0; i < ringModeTable.size(); ++i)
        if (script == lowerCase(ringModeTable[i].script)) {
            ui().comboSetSelection(ringModeList_, int(i));
            break;
        }

    // Any value other than 1, including a missing one, counts as off.
    bool answers = wtoi(mode.get(L"AutoPickUp")) == 1;
    setChecked(answerBox_, answers);
    // A stored 3 selects position 2. When answering is off, the list keeps the position it had.
    if (answers)
        ui().comboSetSelection(answerCountList_, wtoi(mode.get(L"NbRingPickUp")) - 1);
    setEnabled(answerCountList_, answers);

    // The mode holds the protected form, so the value is unprotected for the field, which displays
    // it as asterisks. An empty value is not passed to unprotectSimCode.
    std::wstring stored = mode.get(L"Sim Code");
    setChecked(simCodeBox_, !stored.empty());
    ui().setText(simCodeField_,
                 stored.empty() ? std::wstring() : unprotectSimCode(host_.context().platform.protection, stored));
    setEnabled(simCodeField_, !stored.empty());
}

// Returns true for each of the page's controls it handles, even when the notification changes
// nothing, so that the editor stops asking other pages. List changes are stored only on
// CBN_SELCHANGE, as lists send other notifications too.
bool PhonePage::command(platform::Hwnd sender, std::uint32_t code) {
    if (sender == ringModeList_) {
        int position = ui().comboSelection(ringModeList_);
        if (code == platform::CBN_SELCHANGE && position >= 0 && position < int(ringModeTable.size()))
            host_.store(L"Ring Mode", ringModeTable[std::size_t(position)].script);
    } else if (sender == ringToneList_) {
        if (code == platform::CBN_SELCHANGE)
            host_.store(L"Ring Tone", selectedText(ringToneList_));
    } else if (sender == ringToneBox_) {
        bool on = checked(ringToneBox_);
        setEnabled(ringToneList_, on);
        // Unticking erases the stored tone; ticking again stores whatever the list shows at that
        // moment.
        host_.store(L"Ring Tone", on ? selectedText(ringToneList_) : std::wstring());
    } else if (sender == answerCountList_) {
        if (code == platform::CBN_SELCHANGE)
            host_.store(L"NbRingPickUp", selectedText(answerCountList_));
    } else if (sender == answerBox_) {
        bool on = checked(answerBox_);
        setEnabled(answerCountList_, on);
        host_.store(L"AutoPickUp", on ? L"1" : L"0");
    } else if (sender == simCodeField_) {
        // The code the person typed; the mode keeps it only in protected form.
        if (ui().editModified(simCodeField_))
            host_.store(L"Sim Code", protectSimCode(host_.context().platform.protection, ui().text(simCodeField_)));
    } else if (sender == simCodeBox_) {
        // Ticking stores nothing yet: the key is written once the person types. Unticking clears
        // both the field and the key, so the old code does not come back when the box is ticked
        // again.
        if (checked(simCodeBox_)) {
            setEnabled(simCodeField_, true);
            ui().setFocus(simCodeField_);
        } else {
            setEnabled(simCodeField_, false);
            ui().setText(simCodeField_, L"");
            host_.store(L"Sim Code", L"");
        }
    } else if (sender == keyboardButton_) {
        host_.toggleInputPanel(simCodeField_);
    } else {
        return false;
    }
    return true;
}

// The base method runs first so that the page has the last word on the SIM code field: with flag 1
// and the box unticked, the field ends up disabled. The box must already reflect the mode, so load
// has to come before this.
void PhonePage::enable(int flag) {
    EditorPage::enable(flag);
    setEnabled(simCodeField_, flag != 0 && checked(simCodeBox_));
}

}  // namespace cwx
