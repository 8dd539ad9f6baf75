/*
 * Drives the mode management dialog with scripted steps and checks both what it shows and what it
 * leaves in the mode files and global settings. A test passes its steps to script() before it
 * calls show(), because show() returns only after the dialog has been quit. The steps are used up
 * in the order in which dialogs and message boxes open, so a box raised by a tap is answered by
 * the step after the one that tapped. Values seen by the steps are kept in locals and compared
 * after show().
 */
#include "ui/ManageModesDialog.h"

#include "DialogScript.h"
#include "store/WideText.h"

namespace cwx::test {
namespace {

using platform::Hwnd;

// Mode management over the five default modes: 1 Mute, 2 Quiet, 3 Normal, 4 Loud, 5 Soft.
class ManageModesDialogTest : public DialogsFixture {
protected:
    void show() { ManageModesDialog(context).show(); }
    Hwnd modeList(Hwnd manage) { return controlsOfKind(manage, platform::ControlKind::ComboBox).front().handle; }
    // Index 0 is the mode name field and index 1 the backup folder field, so the tests depend on
    // the order of the edit controls.
    Hwnd field(Hwnd manage, std::size_t index) {
        return controlsOfKind(manage, platform::ControlKind::Edit)[index].handle;
    }
    // A failed ASSERT here leaves only this helper, and the step that called it goes on. An empty
    // optional from tap() or type() means success.
    void typeInto(Hwnd edit, std::wstring_view text) {
        ASSERT_FALSE(test.ui.tap(edit).has_value());
        ASSERT_FALSE(test.ui.type(text).has_value());
    }
    // Anything but 1 from load() gives "(none)", which keeps a missing file apart from a mode
    // whose name is empty.
    std::wstring nameOf(int mode) {
        TagFile file(test.files);
        return file.load(modeFilePath(kFolder, mode)) == 1 ? file.get(L"Mode Name") : L"(none)";
    }
    std::vector<std::wstring> listed(Hwnd manage) {
        auto view = test.ui.control(modeList(manage));
        return view ? view->entries : std::vector<std::wstring>{};
    }
};

TEST_F(ManageModesDialogTest, ListsTheModesAndAllowsDeletingOnlyFromThreeOn) {
    std::vector<std::wstring> entries;
    // Both flags start as the opposite of what is expected, so a step that does not run makes the
    // test fail.
    bool deleteEnabled = false;
    bool deleteEnabledWithTwo = true;
    script({[&](Hwnd manage) {
                entries = listed(manage);
                deleteEnabled = viewOf(controlShowing(manage, L"Delete"))->enabled;
                tap(manage, L"Quit");
            },
            [&](Hwnd manage) {
                deleteEnabledWithTwo = viewOf(controlShowing(manage, L"Delete"))->enabled;
                tap(manage, L"Quit");
            }});
    show();
    // The first show() saw all five modes. Removing 5, 4 and 3 leaves modes 1 and 2 without a gap
    // for the second.
    removeMode(5);
    removeMode(4);
    removeMode(3);
    show();
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"Mute", L"Quiet", L"Normal", L"Loud", L"Soft"}));
    EXPECT_TRUE(deleteEnabled);
    EXPECT_FALSE(deleteEnabledWithTwo);
}

TEST_F(ManageModesDialogTest, DeletingAskedAndAnsweredYesMovesTheModesAboveDown) {
    // The current mode cannot be deleted, so it is set to one other than the mode deleted here.
    setGlobal(L"DefaultMode", L"1");
    std::wstring asked;
    std::vector<std::wstring> after;
    script({[&](Hwnd manage) {
                // List positions count from 0, so position 2 is mode 3, Normal.
                test.ui.choose(modeList(manage), 2);
                tap(manage, L"Delete");
                // The Yes step has already run inside the tap, so the list read here is the one
                // after the deletion.
                after = listed(manage);
                tap(manage, L"Quit");
            },
            answer(&asked, L"Yes")});
    show();
    EXPECT_EQ(asked, L"Are you sure to want to delete this mode ?");
    EXPECT_EQ(after, (std::vector<std::wstring>{L"Mute", L"Quiet", L"Loud", L"Soft"}));
    // Loud moved from 4 to 3 and Soft from 5 to 4, which leaves no file for mode 5.
    EXPECT_EQ(nameOf(3), L"Loud");
    EXPECT_EQ(nameOf(5), L"(none)");
}

TEST_F(ManageModesDialogTest, TheCurrentModeIsNotDeletedAndThePersonIsTold) {
    setGlobal(L"DefaultMode", L"2");
    std::wstring told;
    script({[&](Hwnd manage) {
                // Position 1 is mode 2, the current mode. Two boxes follow the tap: the question,
                // whose text is not kept, and then the refusal.
                test.ui.choose(modeList(manage), 1);
                tap(manage, L"Delete");
                tap(manage, L"Quit");
            },
            answer(nullptr, L"Yes"), answer(&told, L"Yes")});
    show();
    EXPECT_EQ(told, L"The current mode cannot be deleted");
    EXPECT_EQ(nameOf(2), L"Quiet");
}

TEST_F(ManageModesDialogTest, AddAsksWithTheBaseModesNameAndCopiesIt) {
    std::wstring asked;
    // The marker differs from the expected empty text, so the last check also proves that the
    // field was read.
    std::wstring nameFieldAfter = L"(unread)";
    script({[&](Hwnd manage) {
                test.ui.choose(modeList(manage), 1);
                typeInto(field(manage, 0), L"Meeting");
                tap(manage, L"Add");
                nameFieldAfter = viewOf(field(manage, 0))->text;
                tap(manage, L"Quit");
            },
            answer(&asked, L"Yes")});
    show();
    EXPECT_EQ(asked, L"Create the new mode based on Quiet ?");
    EXPECT_EQ(nameOf(6), L"Meeting");
    EXPECT_EQ(nameFieldAfter, L"");
}

TEST_F(ManageModesDialogTest, RenameKeepsTheFieldAndALongNameIsStoppedAtTheField) {
    script({[&](Hwnd manage) {
        test.ui.choose(modeList(manage), 4);
        // The 60 characters must exceed maxName, or nothing would be cut and the comparison below
        // would fail.
        typeInto(field(manage, 0), std::wstring(60, L'n'));
        tap(manage, L"Rename");
        EXPECT_EQ(viewOf(field(manage, 0))->text, std::wstring(ManageModesDialog::maxName, L'n'));
        tap(manage, L"Quit");
    }});
    show();
    EXPECT_EQ(nameOf(5), std::wstring(ManageModesDialog::maxName, L'n'));
}

TEST_F(ManageModesDialogTest, ApplyRecordsTheModeWithoutTellingTheCompanions) {
    // With a tray window present there is a companion that could be told, so the missing refresh
    // is a real result.
    addTray();
    script({[&](Hwnd manage) {
        test.ui.choose(modeList(manage), 3);
        tap(manage, L"Apply");
        tap(manage, L"Quit");
    }});
    show();
    EXPECT_EQ(global(L"DefaultMode"), L"4");
    EXPECT_EQ(defaultModeAtRefresh, L"(not told)");
    EXPECT_NE(volume(), 0u) << "mode 4 (Loud) applied";
}

// One backup or restore attempt, with the box texts expected in the order they appear.
struct BackupCase {
    const char* name;
    const wchar_t* button;
    const wchar_t* folder;  // typed into the folder field; empty: none
    std::vector<std::wstring> questions;
};

class ManageModesBackup : public ManageModesDialogTest, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(ManageModesBackup, SaysWhatWentWrong) {
    const BackupCase& c = GetParam();
    test.files.createDirectory(L"\\Empty");
    // Sized before the steps are built, since each answer() keeps a pointer to an element and
    // growing the vector would invalidate it. A box that does not appear leaves its element empty.
    std::vector<std::wstring> said(c.questions.size());
    std::vector<Step> steps{[&](Hwnd manage) {
        if (*c.folder)
            typeInto(field(manage, 1), c.folder);
        tap(manage, c.button);
        tap(manage, L"Quit");
    }};
    for (std::size_t i = 0; i < c.questions.size(); ++i)
        steps.push_back(answer(&said[i], L"Yes"));
    script(steps);
    show();
    EXPECT_EQ(said, c.questions);
}

// "\Empty" is created by the test and "\No Card" is not, which makes that backup fail. The good
// backup lists the question alone, as success brings no closing message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManageModesBackup,
    ::testing::Values(BackupCase{"noFolder", L"Backup", L"", {L"You must select a Backup/Restore folder"}},
                      BackupCase{"unwritableFolder", L"Backup", L"\\No Card",
                                 {L"Backup All Your Modes ?", L"Not every mode could be backed up"}},
                      BackupCase{"emptyRestore", L"Restore", L"\\Empty",
                                 {L"Restore All Your Modes ?", L"There are no modes to restore in this folder"}},
                      BackupCase{"goodBackup", L"Backup", L"\\Empty", {L"Backup All Your Modes ?"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManageModesDialogTest, TheKeyboardButtonShowsAndHidesTheInputPanel) {
    std::vector<bool> shown;
    script({[&](Hwnd manage) {
        tap(manage, L"abc");
        shown.push_back(test.ui.inputPanelShown());
        // Showing the panel also moves the focus to the name field, so typed text lands there.
        EXPECT_TRUE(viewOf(field(manage, 0))->focused);
        tap(manage, L"abc");
        shown.push_back(test.ui.inputPanelShown());
        tap(manage, L"Quit");
    }});
    show();
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace cwx::test
