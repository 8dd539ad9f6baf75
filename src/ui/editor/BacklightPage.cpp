/*
 * Edits the backlight settings of one power source and stores changes in the edited mode as they
 * are made. create makes the controls, fill gives the lists their entries, and load selects among
 * those entries, so it has to come last. command sends timeout changes through chooseTimeout or
 * pressTimeoutBox and stores the other settings directly. keys() picks the label and key names by
 * source_, which lets one class serve both pages.
 */
#include "ui/editor/BacklightPage.h"

#include "store/WideText.h"

namespace cwx {

namespace {
constexpr std::uint32_t kMultilineCheckStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_MULTILINE
        | platform::BS_AUTOCHECKBOX;
// loadTimeout relies on this order: positions 0 and 1 are seconds, and from position 2 on an entry
// is position - 1 minutes. selectedSeconds reads the text instead, so an entry has to start with
// its number.
constexpr std::wstring_view kBatteryTimes[] = {L"10 sec", L"30 sec", L"1 min", L"2 min", L"3 min", L"4 min", L"5 min"};
// Position p stands for p + 1 minutes. loadTimeout and selectedSeconds calculate with that and do
// not read the text, so the run must stay unbroken.
constexpr std::wstring_view kExternalTimes[] = {L"1 min", L"2 min", L"3 min", L"4 min", L"5 min",
                                                L"6 min", L"7 min", L"8 min", L"9 min", L"10 min"};
// An entry's position equals its level, so load and command use the position itself as the stored
// brightness.
constexpr std::wstring_view kLevels[] = {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10"};
constexpr int kShortScaleLevels = 6;
// The model text is read as the phone's settings store hands it over: at most 120 bytes.
constexpr std::size_t kModelBytes = 120;
}  // namespace

BacklightPage::BacklightPage(PageHost& host, PowerSource source) : EditorPage(host), source_(source) {}

const BacklightPage::Keys& BacklightPage::keys() const {
    static const Keys battery{L"Turn Backlight off after (on battery)", L"BatteryTimeout", L"Brightness",
                              L"BacklightOnTap"};
    static const Keys external{L"Turn Backlight off after (on power)", L"BatteryTimeoutAC", L"ACBrightness",
                               L"BacklightOnTapAC"};
    return source_ == PowerSource::Battery ? battery : external;
}

// Answers false, the full scale, when the key or value is missing, the value is too long or it
// yields no text.
bool BacklightPage::hasShortBrightnessScale(platform::Registry& registry) {
    auto key = registry.openKey(platform::RegistryRoot::CurrentUser, L"\\System");
    if (!key)
        return false;
    auto value = registry.queryValue(*key, L"ModelID");
    // Closed before the value is examined, so the returns below need no cleanup of their own.
    registry.closeKey(*key);
    if (!value || value->data.size() > kModelBytes)
        return false;
    auto model = platform::asText(*value);
    return model && lowerCase(*model).find(L"wiz") != std::wstring::npos;
}

void BacklightPage::create(const LanguageFile& language) {
    using platform::ControlKind;
    timeoutBox_ = add(ControlKind::CheckBox, language.translate(keys().boxLabel), kMultilineCheckStyle, 20, 70, 200, 40);
    timeoutList_ = add(ControlKind::ComboBox, L"", pageListStyle, 40, 110, 80, 100);
    tapBox_ = add(ControlKind::CheckBox, language.translate(L"Turn backlight on with screen tap"), kMultilineCheckStyle,
                  20, 135, 200, 40);
    add(ControlKind::StaticText, language.translate(L"Brightness level"), pageLabelStyle, 20, 180, 140, 20);
    brightnessList_ = add(ControlKind::ComboBox, L"", pageListStyle, 180, 178, 40, 120);
}

void BacklightPage::fill(const LanguageFile&) {
    if (source_ == PowerSource::Battery)
        for (std::wstring_view time : kBatteryTimes)
            ui().comboAddString(timeoutList_, time);
    else
        for (std::wstring_view time : kExternalTimes)
            ui().comboAddString(timeoutList_, time);
    // Gives the battery list an entry to keep if the first mode loaded has a timeout that
    // loadTimeout cannot match.
    ui().comboSetSelection(timeoutList_, 0);
    int levels = hasShortBrightnessScale(host_.context().platform.registry) ? kShortScaleLevels : int(std::size(kLevels));
    for (int level = 0; level < levels; ++level)
        ui().comboAddString(brightnessList_, kLevels[level]);
}

void BacklightPage::load(int) {
    TagFile& mode = host_.editedMode();
    std::wstring brightness = mode.get(keys().brightness);
    // Empty is tested before the number is read, because a stored "0" is a real level. The 3 is
    // only shown, not stored.
    ui().comboSetSelection(brightnessList_, brightness.empty() ? 3 : wtoi(brightness));
    loadTimeout(wtoi(mode.get(keys().timeout)));
    setChecked(tapBox_, wtoi(mode.get(keys().onTap)) != 0);
}

void BacklightPage::loadTimeout(int seconds) {
    if (seconds == 0) {
        // Never off: the list waits, disabled, on a middle entry.
        setChecked(timeoutBox_, false);
        setEnabled(timeoutList_, false);
        ui().comboSetSelection(timeoutList_, 2);
        return;
    }
    setChecked(timeoutBox_, true);
    setEnabled(timeoutList_, true);
    // The division drops leftover seconds: 300 selects 300 / 60 - 1 = 4, "5 min", and 90 selects
    // 0, "1 min". Below 60 the result is -1, which clears the selection.
    if (source_ == PowerSource::External) {
        // A timeout that is no whole number of minutes in the list shows no entry.
        ui().comboSetSelection(timeoutList_, seconds / 60 - 1);
        return;
    }
    // The two entries in seconds come first, so minutes are shifted by one: 120 gives 2 minutes
    // and position 3, "2 min". 45 gives 0 minutes and matches no branch.
    int minutes = seconds / 60;
    if (seconds == 10)
        ui().comboSetSelection(timeoutList_, 0);
    else if (seconds == 30)
        ui().comboSetSelection(timeoutList_, 1);
    else if (minutes >= 1 && minutes <= 5)
        ui().comboSetSelection(timeoutList_, 1 + minutes);
    // Any other timeout keeps the entry shown before.
}

// On external power no selection (-1) gives 0 seconds, and so does the empty text on battery.
int BacklightPage::selectedSeconds() {
    if (source_ == PowerSource::External)
        return (ui().comboSelection(timeoutList_) + 1) * 60;
    // Searching for "30" and "10" works because no minute entry of the battery list contains them.
    // The external list has "10 min", which would be taken for 10 seconds here. "2 min" reaches
    // the last line and gives 2 * 60 = 120.
    std::wstring text = selectedText(timeoutList_);
    if (text.find(L"30") != std::wstring::npos)
        return 30;
    if (text.find(L"10") != std::wstring::npos)
        return 10;
    return wtoi(text) * 60;
}

void BacklightPage::chooseTimeout() {
    int seconds = selectedSeconds();
    if (source_ == PowerSource::External) {
        // The chosen timeout is stored whatever the box shows, so the box shows it too.
        setChecked(timeoutBox_, true);
        host_.store(keys().timeout, decimalText(seconds));
        return;
    }
    // One key gets the time and the other "0". Choosing "2 min" with the box unchecked stores 120
    // as the remembered timeout and 0 as the active one. EditorPage::enable switches the list on
    // along with the page's other controls, so a choice can arrive in that state.
    if (checked(timeoutBox_)) {
        host_.store(L"BatteryTimeoutUncheckedBatt", L"0");
        host_.store(keys().timeout, decimalText(seconds));
    } else {
        host_.store(L"BatteryTimeoutUncheckedBatt", decimalText(seconds));
        host_.store(keys().timeout, L"0");
    }
}

// The box is an automatic one and has already toggled when its message arrives, so checked() gives
// the new state.
void BacklightPage::pressTimeoutBox() {
    if (checked(timeoutBox_)) {
        setEnabled(timeoutList_, true);
        // Selecting from code sends no CBN_SELCHANGE, so chooseTimeout does not run and the value
        // is stored here. The 10 and 60 seconds must match the first entry of the respective list.
        ui().comboSetSelection(timeoutList_, 0);
        host_.store(keys().timeout, source_ == PowerSource::Battery ? L"10" : L"60");
    } else {
        setEnabled(timeoutList_, false);
        host_.store(keys().timeout, L"0");
    }
}

bool BacklightPage::command(platform::Hwnd sender, std::uint32_t code) {
    if (sender == timeoutList_) {
        if (code == platform::CBN_SELCHANGE)
            chooseTimeout();
    } else if (sender == timeoutBox_) {
        pressTimeoutBox();
    } else if (sender == tapBox_) {
        host_.store(keys().onTap, checked(tapBox_) ? L"1" : L"0");
    } else if (sender == brightnessList_) {
        if (code == platform::CBN_SELCHANGE)
            host_.store(keys().brightness, decimalText(ui().comboSelection(brightnessList_)));
    } else {
        return false;
    }
    return true;
}

}  // namespace cwx
