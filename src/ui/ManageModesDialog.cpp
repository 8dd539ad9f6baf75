/*
 * Builds and runs the full-screen dialog for managing modes and turns its button presses into
 * operations on the mode files. handle() finds the pressed button by its window handle and calls
 * one action. The actions on a single mode share a pattern: disable the main controls, turn the
 * list selection into a mode number, do the work, and enable the controls again. Those that change
 * files rebuild the list first, because deleting or restoring can shift both numbers and names.
 * The combo box and listedModes_ are filled together and must stay in the same order.
 */
#include "ui/ManageModesDialog.h"

#include <array>

#include "apply/ModeApplier.h"
#include "apply/ModeSwitchLock.h"
#include "store/SettingsFiles.h"
#include "store/WideText.h"
#include "ui/ModeFiles.h"
#include "ui/QuestionDialog.h"

namespace cwx {

using platform::ControlKind;
using platform::Hwnd;

namespace {
constexpr std::uint32_t kHeadingStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::SS_LEFT;
constexpr std::uint32_t kPlainHeadingStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::SS_LEFT;
// CBS_SORT must stay out of this style: a sorted combo box would reorder the names, and
// listedModes_ would then point at other modes.
constexpr std::uint32_t kListStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_VSCROLL | platform::WS_TABSTOP
        | platform::CBS_DROPDOWNLIST;
constexpr std::uint32_t kNameFieldStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_BORDER | platform::WS_TABSTOP | platform::ES_CENTER;
constexpr std::uint32_t kFolderFieldStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_BORDER | platform::WS_TABSTOP | platform::ES_LEFT;
constexpr std::uint32_t kButtonStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_PUSHBUTTON;
constexpr std::uint32_t kFrameStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::BS_GROUPBOX;
// Delete is offered from this many listed modes upwards, so using it leaves at least two in the
// list.
constexpr int kDeleteNeedsModes = 3;
}  // namespace

ManageModesDialog::ManageModesDialog(UiContext& context) : context_(context) {}

void ManageModesDialog::show() {
    // The handler captures this, which holds because show() returns only after the dialog has
    // ended.
    openDialog(context_, L"CWXTools", SingleWindow::No,
               [this](Hwnd dialog, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                   return handle(dialog, message, wParam, lParam);
               });
}

platform::LResult ManageModesDialog::handle(Hwnd dialog, std::uint32_t message, platform::WParam,
                                            platform::LParam lParam) {
    platform::Ui& ui = context_.platform.ui;
    switch (message) {
    case platform::WM_INITDIALOG: dialog_ = dialog; setUp(); return 0;
    case platform::WM_ACTIVATE: ui.setFullScreen(dialog, hideTaskbarAndSip); return 0;
    case platform::WM_COMMAND: {
        Hwnd sender = commandSender(lParam);
        // Commands from menus and accelerators carry no control handle, and a control that failed
        // to be created is stored as 0. Without this test such a command would match the first
        // missing button in the chain.
        if (sender == 0)
            return 0;
        if (sender == quitButton_)
            ui.endDialog(dialog_, 0);
        else if (sender == keyboardButton_)
            toggleInputPanel();
        else if (sender == deleteButton_)
            deleteSelected();
        else if (sender == applyButton_)
            applySelected();
        else if (sender == renameButton_)
            renameSelected();
        else if (sender == addButton_)
            addBasedOnSelected();
        else if (sender == browseButton_)
            ui.setText(folderField_, openFilePicker(context_, L""));
        else if (sender == backupButton_)
            backupOrRestore(true);
        else if (sender == restoreButton_)
            backupOrRestore(false);
        return 0;
    }
    default: handleCommonMessage(ui, dialog, message); return 0;
    }
}

void ManageModesDialog::setUp() {
    platform::Ui& ui = context_.platform.ui;
    bool initialised = fullScreenSetUp(context_, dialog_, InputPanel::Hidden, hideTaskbarAndSip);
    // The panel was just asked to be hidden, so the toggle starts over to match.
    inputPanel_.reset();
    int s = displayScale_ = displayScale(context_.dpi);
    auto at = [s](int x, int y, int width, int height) { return scaledRect(s, x, y, width, height); };
    {
        LanguageFile language(context_.platform.files, context_.folder);
        // Labels made here go through the language file; an empty label skips the lookup. The
        // controls are given in unscaled units, and at() applies the display scale.
        auto make = [&](ControlKind kind, std::wstring_view label, std::uint32_t style, platform::Rect rect) {
            return ui.createControl(dialog_, kind, label.empty() ? std::wstring() : language.translate(label), style,
                                    rect);
        };
        // For "abc" and "...", which are the same in every language and are shown as written.
        auto plain = [&](ControlKind kind, std::wstring_view text, std::uint32_t style, platform::Rect rect) {
            return ui.createControl(dialog_, kind, text, style, rect);
        };
        manageHeading_ = make(ControlKind::StaticText, L"Manage Modes", kHeadingStyle, at(25, 13, 150, 20));
        // The height of a drop-down list includes its opened part, hence 150 here beside the 20 of
        // the name field.
        modeList_ = make(ControlKind::ComboBox, L"", kListStyle, at(25, 35, 85, 150));
        nameField_ = make(ControlKind::Edit, L"", kNameFieldStyle, at(130, 35, 85, 20));
        renameButton_ = make(ControlKind::PushButton, L"Rename", kButtonStyle, at(130, 85, 85, 20));
        deleteButton_ = make(ControlKind::PushButton, L"Delete", kButtonStyle, at(25, 60, 85, 20));
        addButton_ = make(ControlKind::PushButton, L"Add", kButtonStyle, at(130, 60, 85, 20));
        applyButton_ = make(ControlKind::PushButton, L"Apply", kButtonStyle, at(25, 85, 85, 20));
        keyboardButton_ = plain(ControlKind::PushButton, L"abc", kButtonStyle, at(185, 13, 30, 18));
        firstFrame_ = make(ControlKind::GroupBox, L"", kFrameStyle, at(15, 0, 210, 112));
        backupHeading_ = make(ControlKind::StaticText, L"Backup/Restore Modes", kPlainHeadingStyle, at(25, 127, 140, 20));
        folderField_ = make(ControlKind::Edit, L"", kFolderFieldStyle, at(25, 152, 190, 20));
        browseButton_ = plain(ControlKind::PushButton, L"...", kButtonStyle, at(185, 127, 30, 20));
        backupButton_ = make(ControlKind::PushButton, L"Backup", kButtonStyle, at(25, 177, 85, 20));
        restoreButton_ = make(ControlKind::PushButton, L"Restore", kButtonStyle, at(115, 177, 100, 20));
        secondFrame_ = make(ControlKind::GroupBox, L"", kFrameStyle, at(15, 113, 210, 92));
        quitButton_ = make(ControlKind::PushButton, L"Quit", kButtonStyle, at(80, 215, 80, 20));
    }
    // A typed name or folder longer than the files take is stopped at the field, not cut later.
    ui.editSetLimit(nameField_, maxName);
    ui.editSetLimit(folderField_, maxFolder);
    // Needs the combo box and the Delete button to exist already, as it fills the one and enables
    // or disables the other.
    refillModeList();
    if (!initialised)
        ui.endDialog(dialog_, 0);
}

// Rebuilds the combo box and listedModes_ side by side. If modes 1, 3 and 4 have names,
// listedModes_ becomes {1, 3, 4}, and the entry at position 1 stands for mode 3.
void ManageModesDialog::refillModeList() {
    platform::Ui& ui = context_.platform.ui;
    ui.comboResetContent(modeList_);
    listedModes_.clear();
    for (const ListedMode& mode : listNamedModes(context_.platform.files, context_.folder)) {
        ui.comboAddString(modeList_, mode.name);
        listedModes_.push_back(mode.number);
    }
    // Only modes with a name are counted, since those are the ones listed.
    ui.enableWindow(deleteButton_, listedModes_.size() >= kDeleteNeedsModes ? platform::EnableState::Enabled
                                                                             : platform::EnableState::Disabled);
    // The earlier selection is not kept: after a rebuild the first mode is selected, and with an
    // empty list selectedMode() returns 0.
    ui.comboSetSelection(modeList_, 0);
}

// Locks the controls while an action runs, so that no second action starts and the selection stays
// put behind an open question. The callers pair Disabled with Enabled on every path through their
// code.
void ManageModesDialog::setControlsEnabled(platform::EnableState state) {
    platform::Ui& ui = context_.platform.ui;
    const std::array<Hwnd, 6> controls{applyButton_, renameButton_, addButton_, deleteButton_, quitButton_, modeList_};
    enableControls(ui, controls, state);
    // Enabling the whole group would also enable Delete, so the limit from refillModeList has to
    // be applied once more.
    if (state == platform::EnableState::Enabled && listedModes_.size() < kDeleteNeedsModes)
        ui.enableWindow(deleteButton_, platform::EnableState::Disabled);
}

// Translates the list position into the number in the mode's file name. 0 means nothing usable is
// selected, which the callers test before touching a file; real modes start at 1.
int ManageModesDialog::selectedMode() {
    int position = context_.platform.ui.comboSelection(modeList_);
    if (position < 0 || std::size_t(position) >= listedModes_.size())
        return 0;
    return listedModes_[std::size_t(position)];
}

// A question with an empty second label serves as a plain message, and its answer carries no
// meaning.
int ManageModesDialog::say(std::wstring_view message) { return QuestionDialog(context_).ask(message, L"Yes", L""); }

void ManageModesDialog::deleteSelected() {
    setControlsEnabled(platform::EnableState::Disabled);
    inputPanel_.reset();
    // The number is fixed before the question is asked, so the answer applies to the mode that was
    // selected when Delete was pressed.
    int mode = selectedMode();
    if (mode != 0 && QuestionDialog(context_).ask(L"Are you sure to want to delete this mode ?", L"Yes", L"No") == 1) {
        // The file operation itself decides whether this is the current mode, by reading
        // DefaultMode from the global settings.
        if (deleteMode(context_.platform.files, context_.folder, mode) == DeleteOutcome::CurrentMode)
            say(L"The current mode cannot be deleted");
        refillModeList();
    }
    setControlsEnabled(platform::EnableState::Enabled);
}

void ManageModesDialog::applySelected() {
    setControlsEnabled(platform::EnableState::Disabled);
    int mode = selectedMode();
    if (mode != 0) {
        // Held to the end of this block, so that applying the mode and recording it as DefaultMode
        // count as one switch for whoever else takes this lock.
        auto switching = holdModeSwitch(context_.platform.locks);
        std::wstring path = modeFilePath(context_.folder, mode);
        ModeApplier applier(context_.platform, context_.settings);
        applier.apply(path);
        applier.applyNotifications(path);
        TagFile global(context_.platform.files);
        // Loading before set() keeps the other global settings in the file; only DefaultMode
        // changes. deleteMode later reads this key to protect the current mode.
        global.load(globalSettingsPath(context_.folder));
        global.set(L"DefaultMode", decimalText(mode));
        global.save();
        global.close();
    }
    setControlsEnabled(platform::EnableState::Enabled);
}

void ManageModesDialog::renameSelected() {
    setControlsEnabled(platform::EnableState::Disabled);
    std::wstring name = context_.platform.ui.text(nameField_).substr(0, maxName);
    int mode = selectedMode();
    if (!name.empty() && mode != 0) {
        (void)renameMode(context_.platform.files, context_.folder, mode, name);
        // The result of the rename is not needed: the list is read back from the files, so a
        // refused name, such as one containing ">", simply shows the old name again.
        refillModeList();
    }
    setControlsEnabled(platform::EnableState::Enabled);
}

void ManageModesDialog::addBasedOnSelected() {
    platform::Ui& ui = context_.platform.ui;
    setControlsEnabled(platform::EnableState::Disabled);
    inputPanel_.reset();
    // Name and base mode are both read before the question opens. Without a name or a selected
    // mode no question is asked.
    std::wstring name = ui.text(nameField_).substr(0, maxName);
    int basedOn = selectedMode();
    if (!name.empty() && basedOn != 0) {
        // Only the fixed phrase is translated here; the mode's own name is appended as it stands
        // in the list, giving for example "Create the new mode based on Work ?".
        std::wstring question = translate(context_.platform.files, context_.folder, L"Create the new mode based on") +
                                L" " + ui.comboEntry(modeList_, ui.comboSelection(modeList_)).value_or(L"") + L" ?";
        if (QuestionDialog(context_).ask(question, L"Yes", L"No") == 1) {
            (void)addMode(context_.platform.files, context_.folder, basedOn, name);
            refillModeList();
            ui.setText(nameField_, L"");
        }
    }
    setControlsEnabled(platform::EnableState::Enabled);
}

void ManageModesDialog::backupOrRestore(bool backup) {
    platform::FileSystem& files = context_.platform.files;
    std::wstring folder = context_.platform.ui.text(folderField_).substr(0, maxFolder);
    // Stops before any question or file access, as an empty folder would turn into paths at the
    // root.
    if (folder.empty()) {
        say(L"You must select a Backup/Restore folder");
        return;
    }
    if (QuestionDialog(context_).ask(backup ? L"Backup All Your Modes ?" : L"Restore All Your Modes ?", L"Yes",
                                     L"No") == 1) {
        CopyReport report = backup ? backupModes(files, context_.folder, folder)
                                   : restoreModes(files, context_.folder, folder);
        // Copies that did not happen are said, so a failed backup is never taken for a good one.
        if (report.failed > 0)
            say(backup ? L"Not every mode could be backed up" : L"Not every mode could be restored");
        else if (!backup && report.copied == 0)
            say(L"There are no modes to restore in this folder");
    }
    // A restore can bring other names and further modes, so the list is read again. This also runs
    // after a backup or a "No", where its only effect is that the selection returns to the first
    // entry.
    refillModeList();
}

void ManageModesDialog::toggleInputPanel() { inputPanel_.press(context_.platform.ui, nameField_); }

}  // namespace cwx
