/*
 * Edits the program, phone number, sound and screen state of a mode. load sets the controls from
 * the edited mode, and command stores what the person changes. Program and sound share their code
 * through FileChoice: chooseFile gets a path from the picker, showPath makes it the list's only
 * entry, and the test buttons read it back from there.
 */
#include "ui/editor/MiscPage.h"

#include "store/WideText.h"
#include "ui/QuestionDialog.h"

namespace cwx {

namespace {
// ES_AUTOHSCROLL lets a number run past the visible width; without it typing would stop at the
// field's edge.
constexpr std::uint32_t kNumberStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_BORDER | platform::WS_TABSTOP | platform::ES_CENTER
        | platform::ES_AUTOHSCROLL;
// The position of "No Change" in kScreenEntries, so the two must be changed together. The
// positions are also what ScreenState stores.
constexpr int kNoChange = 5;
constexpr std::wstring_view kScreenEntries[] = {L"Screen Off",     L"Screen On",       L"Portrait",
                                                L"Landscape Left", L"Landscape Right", L"No Change"};
}  // namespace

void MiscPage::create(const LanguageFile& language) {
    using platform::ControlKind;
    program_.list = add(ControlKind::ComboBox, L"", pageListStyle, 20, 83, 175, 20);
    program_.testButton = add(ControlKind::PushButton, L">", pageButtonStyle, 200, 83, 20, 20);
    add(ControlKind::StaticText, language.translate(L"Call"), pageLabelStyle, 20, 109, 50, 15);
    numberField_ = add(ControlKind::Edit, L"", kNumberStyle, 80, 107, 90, 20);
    ui().editSetLimit(numberField_, maxNumber);
    keyboardButton_ = add(ControlKind::PushButton, L"abc", pageButtonStyle, 190, 107, 30, 20);
    add(ControlKind::StaticText, language.translate(L"Play"), pageLabelStyle, 20, 134, 50, 15);
    sound_.list = add(ControlKind::ComboBox, L"", pageListStyle, 80, 132, 140, 20);
    // Placed in the screen row, because the sound list reaches x = 80 + 140 = 220. The screen list
    // ends at 190 to leave room for it.
    sound_.testButton = add(ControlKind::PushButton, L">", pageButtonStyle, 200, 156, 20, 20);
    add(ControlKind::StaticText, language.translate(L"Screen"), pageLabelStyle, 20, 156, 50, 15);
    screenList_ = add(ControlKind::ComboBox, L"", pageListStyle, 80, 156, 110, 120);
}

void MiscPage::fill(const LanguageFile& language) {
    for (std::wstring_view entry : kScreenEntries)
        ui().comboAddString(screenList_, language.translate(entry));
}

void MiscPage::load(int) {
    TagFile& mode = host_.editedMode();
    showPath(program_, mode.get(program_.key));
    showPath(sound_, mode.get(sound_.key));
    std::wstring screen = mode.get(L"ScreenState");
    // Empty is handled apart, since read as a number it would be 0 and show "Screen Off".
    ui().comboSetSelection(screenList_, screen.empty() ? kNoChange : wtoi(screen));
    // Setting the text from code leaves the field unmodified, so the editModified test in command
    // keeps the loaded number from being stored again as a change.
    ui().setText(numberField_, mode.get(L"PhoneNumber"));
}

// Clears the list first so that it holds exactly one entry. An empty path leaves a blank entry
// selected, which selectedText returns as empty.
void MiscPage::showPath(FileChoice& choice, std::wstring_view path) {
    ui().comboResetContent(choice.list);
    ui().comboAddString(choice.list, path);
    ui().comboSetSelection(choice.list, 0);
}

// An empty path means that no file was picked. If none was set before, it ends there without a
// question. Otherwise answer 1, "Yes", goes on with the empty path, which blanks the list and
// stores an empty value.
void MiscPage::chooseFile(FileChoice& choice) {
    std::wstring path = openFilePicker(host_.context(), choice.filter);
    if (path.empty()) {
        // Closing the picker is no reason to lose the file chosen before: it goes only when the
        // person says so.
        if (selectedText(choice.list).empty() ||
            QuestionDialog(host_.context()).ask(choice.removeQuestion, L"Yes", L"No") != 1)
            return;
    }
    showPath(choice, path);
    host_.store(choice.key, path);
}

bool MiscPage::command(platform::Hwnd sender, std::uint32_t code) {
    DeviceSettings& settings = host_.context().settings;
    // The lists hold just the current path, so opening one serves as the request for the picker.
    // Waiting for CBN_CLOSEUP means the list has folded up before its contents are replaced.
    if (sender == program_.list || sender == sound_.list) {
        if (code == platform::CBN_CLOSEUP)
            chooseFile(sender == program_.list ? program_ : sound_);
    } else if (sender == program_.testButton) {
        // Tried as the mode starts it; nothing is said when it does not start.
        if (std::wstring path = selectedText(program_.list); !path.empty())
            settings.startProgram(path);
    } else if (sender == sound_.testButton) {
        // Plays the path shown in the list, and does nothing when that is empty.
        if (std::wstring path = selectedText(sound_.list); !path.empty())
            settings.playModeSound(path);
    } else if (sender == numberField_) {
        // The field takes at most maxNumber characters, so what is shown is what is stored.
        if (ui().editModified(numberField_))
            host_.store(L"PhoneNumber", ui().text(numberField_));
    } else if (sender == keyboardButton_) {
        host_.toggleInputPanel(numberField_);
    } else if (sender == screenList_) {
        if (code == platform::CBN_SELCHANGE)
            host_.store(L"ScreenState", decimalText(ui().comboSelection(screenList_)));
    } else {
        return false;
    }
    return true;
}

}  // namespace cwx
