/*
 * Runs the dialog in which a person edits one mode at a time. A mode is held in memory as a
 * TagFile; handle sends messages to the editor's own methods or offers them to the pages until one
 * takes them. The pages write into that same TagFile through the PageHost methods, and
 * settingsChanged_ records whether there is something to save. Leaving a mode goes through
 * offerToSave, and saveMode writes the file. A mode must be loaded before its controls are filled,
 * and the controls filled before a category is shown.
 */
#include "ui/editor/ModeEditor.h"

#include "store/SettingsFiles.h"
#include "store/WideText.h"
#include "ui/ModePicture.h"
#include "ui/QuestionDialog.h"

namespace cwx {

using platform::Hwnd;

// The position in this table is also the position in the category list and in pages_, so a
// reordering has to be matched in makeEditorPages. Heights are in units before display scaling:
// the tallest frame, 145 from y 60, ends at 205, just above the buttons at 210.
const EditorCategory editorCategories[editorCategoryCount] = {
    {L"Volumes", L"EnableVolume", 120},
    {L"Phone", L"EnableRing", 140},
    {L"Notifications", L"EnableNotifs", 137},
    {L"Communication", L"EnableRadioBT", 99},
    {L"Sounds", L"Enablesound", 130},
    {L"Backlight Battery", L"EnableBckLightBatt", 145},
    {L"Backlight Power", L"EnableBckLightAC", 145},
    {L"Power", L"EnablePower", 140},
    {L"Misc", L"EnableProgramRun", 130},
    {L"Time", L"EnableProgrammedSwitches", 145},
    {L"Calendar", L"EnableOutlook", 145},
};

namespace {
constexpr std::uint32_t kFrameStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::BS_GROUPBOX;
constexpr int kFrameX = 5;
constexpr int kFrameY = 60;
constexpr int kFrameWidth = 230;
}  // namespace

ModeEditor::ModeEditor(UiContext& context)
    : context_(context), editedMode_(std::make_unique<TagFile>(context.platform.files)) {}

ModeEditor::~ModeEditor() = default;

void ModeEditor::show() {
    openDialog(context_, L"CWXTools", SingleWindow::No,
               [this](Hwnd dialog, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                   return handle(dialog, message, wParam, lParam);
               });
    // madePages_ holds plain pointers into pages_, so it is emptied before the pages are
    // destroyed. editedMode_ stays null until build loads a mode again, so editedMode() must not
    // be used in between.
    madePages_.clear();
    pages_ = {};
    editedMode_.reset();
}

platform::LResult ModeEditor::handle(Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                                     platform::LParam lParam) {
    platform::Ui& ui = context_.platform.ui;
    switch (message) {
    // dialog_ is set first because build creates the controls with it as their parent.
    case platform::WM_INITDIALOG: dialog_ = dialog; build(); return 0;
    case platform::WM_ACTIVATE: ui.setFullScreen(dialog, hideTaskbarAndSip); return 0;
    case platform::WM_PAINT:
        drawModePicture(context_, dialog, modeNumberAt(ui.comboSelection(modeList_)), 0, 0);
        return 0;
    case platform::WM_CLOSE:
        // Closing the editor from outside leaves no edit behind unasked, as "Quit" does.
        quit();
        return 0;
    case platform::WM_COMMAND: {
        Hwnd sender = commandSender(lParam);
        std::uint32_t code = platform::commandCode(wParam);
        if (sender == 0)
            return 0;
        if (sender == modeList_) {
            if (code == platform::CBN_SELCHANGE)
                chooseMode();
        } else if (sender == categoryList_) {
            if (code == platform::CBN_SELCHANGE)
                showSelectedCategory();
        } else if (sender == enableBox_) {
            // The new state reaches the mode through showCategory: ticking the box while Phone is
            // chosen sets EnableRing to 1.
            settingsChanged_ = true;
            showCategory(ui.checkState(enableBox_) == platform::BST_CHECKED ? 1 : 0);
        } else if (sender == saveButton_) {
            saveButton();
        } else if (sender == quitButton_) {
            quit();
        } else {
            // The first page that recognises the sender ends the search, so a page has to return
            // false for controls that are not its own.
            for (EditorPage* page : madePages_)
                if (page->command(sender, code))
                    break;
        }
        return 0;
    }
    case platform::WM_NOTIFY: {
        if (lParam == 0)
            return 0;
        const auto& notification = platform::notificationOf(lParam);
        for (EditorPage* page : madePages_)
            if (page->notify(notification))
                break;
        return 0;
    }
    default: handleCommonMessage(ui, dialog, message); return 0;
    }
}

void ModeEditor::build() {
    platform::Ui& ui = context_.platform.ui;
    int first = 1;
    {
        TagFile global(context_.platform.files);
        global.load(globalSettingsPath(context_.folder));
        first = wtoi(global.get(L"DefaultMode"));
        global.close();
    }
    // Mode numbers run from 1 to 7; a stored default of 0 or 9 becomes 1.
    if (first < 1 || first > 7)
        first = 1;
    bool initialised = fullScreenSetUp(context_, dialog_, InputPanel::Hidden, hideTaskbarAndSip);
    displayScale_ = cwx::displayScale(context_.dpi);
    settingsChanged_ = false;
    inputPanel_.reset();
    modes_ = listNamedModes(context_.platform.files, context_.folder);
    modeNames_.clear();
    for (const auto& mode : modes_)
        modeNames_.push_back(mode.name);
    pages_ = makeEditorPages(*this);
    madePages_.clear();
    // An entry of pages_ may be null. The loops over madePages_ rely on the nulls being left out
    // here.
    for (auto& page : pages_)
        if (page)
            madePages_.push_back(page.get());

    const int s = displayScale_;
    auto make = [&](platform::ControlKind kind, std::wstring_view text, std::uint32_t style, int x, int y, int width,
                    int height) { return ui.createControl(dialog_, kind, text, style, scaledRect(s, x, y, width, height)); };
    LanguageFile language(context_.platform.files, context_.folder);
    using platform::ControlKind;
    for (EditorPage* page : madePages_)
        page->createFirst(language);
    modeList_ = make(ControlKind::ComboBox, L"", pageListStyle, 70, 10, 150, 150);
    for (const auto& name : modeNames_)
        ui.comboAddString(modeList_, name);
    ui.comboSetSelection(modeList_, 0);
    enableBox_ = make(ControlKind::CheckBox, L"", pageCheckStyle, 3, 61, 15, 15);
    saveButton_ = make(ControlKind::PushButton, language.translate(L"Save"), pageButtonStyle, 15, 210, 100, 20);
    quitButton_ = make(ControlKind::PushButton, language.translate(L"Quit"), pageButtonStyle, 125, 210, 100, 20);
    categoryList_ = make(ControlKind::ComboBox, L"", pageListStyle, 70, 40, 150, 180);
    for (EditorPage* page : madePages_)
        page->create(language);
    groupBox_ = make(ControlKind::GroupBox, L"", kFrameStyle, kFrameX, kFrameY, kFrameWidth, 145);
    hideAllPages();
    for (const auto& category : editorCategories)
        ui.comboAddString(categoryList_, language.translate(category.label));
    ui.comboSetSelection(categoryList_, 0);
    for (EditorPage* page : madePages_)
        page->fill(language);

    // The default mode, or the first listed mode when the default has no name to list.
    int opened = positionOfMode(first) >= 0 ? first : modeNumberAt(0);
    // With default 3 unlisted and mode 2 first in the list, 2 is opened. With an empty list,
    // modeNumberAt gives 0 and the file of mode 3 is loaded although no list position matches it.
    loadMode(opened == 0 ? first : opened);
    ui.comboSetSelection(modeList_, positionOfMode(editedNumber_));
    // Filling comes before showCategory because a page's enable may read its own boxes, as
    // PhonePage does with the SIM code box.
    loadModeIntoControls(editedNumber_);
    showCategory(wtoi(editedMode_->get(editorCategories[0].enableKey)));
    if (!initialised)
        ui.endDialog(dialog_, 0);
}

// Replaces the TagFile instead of reusing it, so unsaved edits of the previous mode go with the
// old object. References obtained earlier from editedMode() dangle after this call.
void ModeEditor::loadMode(int mode) {
    editedMode_ = std::make_unique<TagFile>(context_.platform.files);
    editedMode_->load(modeFilePath(context_.folder, mode));
    editedNumber_ = mode;
}

void ModeEditor::loadModeIntoControls(int mode) {
    for (EditorPage* page : madePages_)
        page->load(mode);
}

void ModeEditor::hideAllPages() {
    for (EditorPage* page : madePages_)
        showControls(context_.platform.ui, page->controls(), platform::ShowCommand::Hide);
}

// Hides every page before showing the one chosen, since the pages share the same area of the
// dialog. The category comes from the list, not from the caller, so the list selection has to be
// right before the call.
void ModeEditor::showCategory(int enabled) {
    platform::Ui& ui = context_.platform.ui;
    hideAllPages();
    for (EditorPage* page : madePages_)
        page->beforeAnyPageShown();
    int category = ui.comboSelection(categoryList_);
    if (category < 0 || category >= editorCategoryCount)
        return;
    ui.setCheck(enableBox_, enabled == 1 ? platform::BST_CHECKED : platform::BST_UNCHECKED);
    // Written directly rather than through store, so merely looking at a category does not mark
    // the mode as changed; the enable box sets that mark itself.
    editedMode_->set(editorCategories[category].enableKey, decimalText(enabled));
    ui.moveWindow(groupBox_, scaledRect(displayScale_, kFrameX, kFrameY, kFrameWidth,
                                        editorCategories[category].frameHeight));
    if (EditorPage* page = pages_[std::size_t(category)].get()) {
        showControls(ui, page->controls(), platform::ShowCommand::Show);
        page->enable(enabled);
    }
}

void ModeEditor::showSelectedCategory() {
    int category = context_.platform.ui.comboSelection(categoryList_);
    if (category < 0 || category >= editorCategoryCount)
        return;
    showCategory(wtoi(editedMode_->get(editorCategories[category].enableKey)));
}

// The list already shows the new choice when this runs, while editedNumber_ still names the old
// mode. That is why the selection can be put back if the switch does not happen.
void ModeEditor::chooseMode() {
    platform::Ui& ui = context_.platform.ui;
    int chosen = modeNumberAt(ui.comboSelection(modeList_));
    if (!offerToSave() || chosen == 0) {
        // The edits could not be saved: the person stays on the mode they belong to.
        ui.comboSetSelection(modeList_, positionOfMode(editedNumber_));
        return;
    }
    loadMode(chosen);
    loadModeIntoControls(editedNumber_);
    showSelectedCategory();
    // The repaint draws the picture of the newly selected mode, which WM_PAINT looks up from the
    // list.
    ui.redrawWindow(dialog_);
}

void ModeEditor::saveButton() {
    platform::Ui& ui = context_.platform.ui;
    const Hwnd buttons[] = {saveButton_, quitButton_};
    enableControls(ui, buttons, platform::EnableState::Disabled);
    saveMode();
    enableControls(ui, buttons, platform::EnableState::Enabled);
    // A disabled control cannot keep the keyboard focus, so the focus is placed explicitly once
    // the buttons work again.
    ui.setFocus(quitButton_);
}

void ModeEditor::quit() {
    platform::Ui& ui = context_.platform.ui;
    const Hwnd controls[] = {saveButton_, quitButton_, modeList_, categoryList_};
    enableControls(ui, controls, platform::EnableState::Disabled);
    if (!offerToSave()) {
        enableControls(ui, controls, platform::EnableState::Enabled);
        return;
    }
    ui.endDialog(dialog_, 0);
}

// The question is asked only when there are unsaved changes. A result of true means the caller may
// go on, whether the changes were saved, declined or never made.
bool ModeEditor::offerToSave() {
    if (settingsChanged_ && QuestionDialog(context_).ask(unsavedQuestion, L"Save", L"Quit") == 1)
        return saveMode();
    // Declining clears only the mark; the edited text goes away when another mode is loaded or
    // show ends.
    settingsChanged_ = false;
    return true;
}

bool ModeEditor::saveMode() {
    // A failed save is said, and the changes stay marked as unsaved.
    if (!editedMode_->save()) {
        QuestionDialog(context_).ask(saveFailedMessage, L"Yes", L"");
        settingsChanged_ = true;
        return false;
    }
    settingsChanged_ = false;
    return true;
}

// Pages call this for a value the person changed. The value stays in memory until saveMode, and
// setting a key to the value it already had still counts as a change.
void ModeEditor::store(std::wstring_view key, std::wstring_view value) {
    editedMode_->set(key, value);
    settingsChanged_ = true;
}

// Turns a list position into a mode number. 0 stands for no mode, including when the list reports
// no selection as a negative position.
int ModeEditor::modeNumberAt(int position) {
    if (position < 0 || position >= int(modes_.size()))
        return 0;
    return modes_[std::size_t(position)].number;
}

// The reverse of modeNumberAt: with modes 2, 5 and 7 listed, mode 5 gives position 1 and mode 3
// gives -1.
int ModeEditor::positionOfMode(int modeNumber) {
    for (std::size_t i = 0; i < modes_.size(); ++i)
        if (modes_[i].number == modeNumber)
            return int(i);
    return -1;
}

// The toggle state is shared by all pages and is reset by build, so it does not carry over from
// one showing of the editor to the next.
void ModeEditor::toggleInputPanel(Hwnd field) { inputPanel_.press(context_.platform.ui, field); }

}  // namespace cwx
