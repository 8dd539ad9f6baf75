/*
 * Checks the functions that list, delete, compact, add, rename, back up and restore mode files,
 * working directly on the fixture's file system without a dialog. The tests share one rule: modes
 * are numbered 1 to 7, and deleting or compacting renumbers the files so that no gap is left.
 * Global settings that hold a mode number have to follow that renumbering, so the deletion tests
 * check files and settings together.
 */
#include "ui/ModeFiles.h"

#include <gtest/gtest.h>

#include "UiFixture.h"
#include "store/WideText.h"

namespace cwx::test {
namespace {

// The five default modes after first run: 1 Mute, 2 Quiet, 3 Normal, 4 Loud, 5 Soft.
class ModeFilesTest : public UiFixture {
protected:
    std::wstring nameOf(int mode) {
        TagFile file(test.files);
        if (file.load(modeFilePath(kFolder, mode)) != 1)
            return L"(none)";
        return file.get(L"Mode Name");
    }
    // Reads all seven numbers, so a gap or a file left behind at the end shows up as "(none)" at
    // its position.
    std::vector<std::wstring> names() {
        std::vector<std::wstring> result;
        for (int mode = 1; mode <= 7; ++mode)
            result.push_back(nameOf(mode));
        return result;
    }
    // Needs at least five names, since mode n takes the entry at n - 1.
    void nameModes(std::vector<std::wstring> wanted) {
        for (int mode = 1; mode <= 5; ++mode)
            nameMode(mode, wanted[std::size_t(mode - 1)]);
    }
    platform::FileSystem& files() { return test.files; }
};

TEST_F(ModeFilesTest, ListsNamedModesWithTheirOwnNumbers) {
    // The file of mode 2 stays in place and only its name becomes empty, which is enough to keep
    // it off the list.
    nameMode(2, L"");
    auto listed = listNamedModes(files(), kFolder);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].number, 1);
    EXPECT_EQ(listed[1].number, 3);  // the unnamed mode 2 is not listed and shifts nothing
    EXPECT_EQ(listed[1].name, nameOf(3));
    EXPECT_EQ(listed[3].number, 5);
}

// One deletion with the current mode before and after it.
struct DeleteCase {
    const char* what;
    int deleted;
    int defaultMode;
    std::vector<std::wstring> after;  // names of modes 1 to 7 afterwards
    int defaultModeAfter;
};

class ModeFilesDelete : public ModeFilesTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ModeFilesDelete, DeletesAndClosesTheGapWhileTheCurrentModeKeepsPointingAtTheSameMode) {
    const DeleteCase& c = GetParam();
    nameModes({L"A", L"B", L"C", L"D", L"E"});
    setGlobal(L"DefaultMode", decimalText(c.defaultMode));
    EXPECT_EQ(deleteMode(files(), kFolder, c.deleted), DeleteOutcome::Deleted);
    EXPECT_EQ(names(), c.after);
    // The number drops by one when a lower mode is deleted: with 5 current, deleting 1 turns it
    // into 4, the new number of the same mode E. Deleting a higher mode leaves it as it was.
    EXPECT_EQ(global(L"DefaultMode"), decimalText(c.defaultModeAfter));
}

const std::wstring N = L"(none)";
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeFilesDelete,
    ::testing::Values(DeleteCase{"middle", 3, 1, {L"A", L"B", L"D", L"E", N, N, N}, 1},
                      DeleteCase{"first", 1, 5, {L"B", L"C", L"D", L"E", N, N, N}, 4},
                      DeleteCase{"highest", 5, 2, {L"A", L"B", L"C", L"D", N, N, N}, 2},
                      DeleteCase{"belowTheCurrent", 2, 4, {L"A", L"C", L"D", L"E", N, N, N}, 3}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ModeFilesTest, TheCurrentModeIsNotDeleted) {
    setGlobal(L"DefaultMode", L"3");
    std::wstring before = nameOf(3);
    EXPECT_EQ(deleteMode(files(), kFolder, 3), DeleteOutcome::CurrentMode);
    EXPECT_EQ(nameOf(3), before);
    // Soft still at 5 shows that the refusal came before any file was moved.
    EXPECT_EQ(nameOf(5), L"Soft");
}

TEST_F(ModeFilesTest, AReturnModeFollowsItsModeAndFallsBackToTheCurrentOneWhenDeleted) {
    setGlobal(L"DefaultMode", L"5");
    setGlobal(L"SwitchMode", L"4");
    // Deleting 2 moves both settings down by one, the current mode from 5 to 4 and the return mode
    // from 4 to 3.
    ASSERT_EQ(deleteMode(files(), kFolder, 2), DeleteOutcome::Deleted);
    EXPECT_EQ(global(L"SwitchMode"), L"3");
    // The current mode goes from 4 to 3. The return mode has lost its own mode and takes the
    // current one, which is 3 as well.
    ASSERT_EQ(deleteMode(files(), kFolder, 3), DeleteOutcome::Deleted);  // the return mode itself
    EXPECT_EQ(global(L"DefaultMode"), L"3");
    EXPECT_EQ(global(L"SwitchMode"), L"3");
}

TEST_F(ModeFilesTest, CompactingClosesEveryGap) {
    removeMode(2);
    removeMode(4);
    // Modes 1, 3 and 5 are left and become 1, 2 and 3 in their old order.
    compactModeFiles(files(), kFolder);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Mute", L"Normal", L"Soft", N, N, N, N}));
}

TEST_F(ModeFilesTest, AddCopiesTheChosenModeUnderTheTypedName) {
    auto added = addMode(files(), kFolder, 2, L"Meeting");
    ASSERT_EQ(added, 6);
    EXPECT_EQ(nameOf(6), L"Meeting");
    // The copy differs in its name, while the volume and the number of notifications must match
    // mode 2.
    TagFile copy(test.files), original(test.files);
    copy.load(modeFilePath(kFolder, 6));
    original.load(modeFilePath(kFolder, 2));
    EXPECT_EQ(copy.get(L"Ring Volume"), original.get(L"Ring Volume"));
    EXPECT_EQ(copy.countNotifications(), original.countNotifications());
}

TEST_F(ModeFilesTest, AddNeverOverwritesAnExistingMode) {
    removeMode(4);  // 1, 2, 3, 5: the count gives 5, which is taken
    // The free number 4 is used first, then 6 and 7. With all seven taken, the next call returns
    // nullopt and leaves mode 7 untouched.
    EXPECT_EQ(addMode(files(), kFolder, 1, L"New"), 4);
    EXPECT_EQ(nameOf(5), L"Soft");
    EXPECT_EQ(addMode(files(), kFolder, 1, L"Six"), 6);
    EXPECT_EQ(addMode(files(), kFolder, 1, L"Seven"), 7);
    EXPECT_EQ(addMode(files(), kFolder, 1, L"Eight"), std::nullopt);
    EXPECT_EQ(nameOf(7), L"Seven");
}

TEST_F(ModeFilesTest, NamesThatWouldBreakTheFileAreRefused) {
    // A value is stored as "<Mode Name : value>" on one line, so a ">" or a line break inside it
    // would end it early. An empty name would drop the mode from the list.
    for (std::wstring_view bad : {L"", L"a>b", L"two\r\nlines"}) {
        EXPECT_FALSE(renameMode(files(), kFolder, 1, bad));
        EXPECT_EQ(addMode(files(), kFolder, 1, bad), std::nullopt);
    }
    EXPECT_EQ(nameOf(1), L"Mute");
    // The refused adds must not leave a file behind either.
    EXPECT_EQ(nameOf(6), N);
    EXPECT_TRUE(renameMode(files(), kFolder, 1, L"Silent night"));
    EXPECT_EQ(nameOf(1), L"Silent night");
}

TEST_F(ModeFilesTest, BackupLandsInACWXModesFolderAndRestoreReadsThatFolder) {
    test.files.createDirectory(L"\\Storage Card");
    CopyReport backup = backupModes(files(), kFolder, L"\\Storage Card");
    // Six files are the five modes and CWXPhone.txt.
    EXPECT_EQ(backup.copied, 6);
    EXPECT_EQ(backup.failed, 0);
    EXPECT_EQ(test.files.content(L"\\Storage Card\\CWXModes\\CWXMode3.txt"),
              test.files.content(modeFilePath(kFolder, 3)));
    EXPECT_TRUE(test.files.content(L"\\Storage Card\\CWXModes\\CWXPhone.txt").has_value());

    // The change after the backup makes a restore visible. Restoring from the card's top folder
    // copies nothing, because the CWXModes folder below it is not searched.
    nameMode(3, L"Changed");
    CopyReport fromTop = restoreModes(files(), kFolder, L"\\Storage Card");
    EXPECT_EQ(fromTop.copied, 0);
    EXPECT_EQ(nameOf(3), L"Changed");
    CopyReport fromBackup = restoreModes(files(), kFolder, L"\\Storage Card\\CWXModes");
    EXPECT_EQ(fromBackup.copied, 6);
    EXPECT_EQ(nameOf(3), L"Normal");
}

TEST_F(ModeFilesTest, ABackupThatCannotBeWrittenCountsEveryFileAsFailed) {
    CopyReport report = backupModes(files(), kFolder, L"\\No Such Card");
    EXPECT_EQ(report.copied, 0);
    EXPECT_EQ(report.failed, 6);
}

TEST_F(ModeFilesTest, RestoreSkipsBackupFilesThatDoNotLoadAndLeavesOtherModesAlone) {
    // Mode 2 has a loadable backup, mode 3 an empty file and mode 4 none, so one file is copied
    // and the other two modes keep their names.
    test.files.put(L"\\Backup\\CWXMode2.txt", "\t<Mode Name : Restored>\n");
    test.files.put(L"\\Backup\\CWXMode3.txt", "");
    CopyReport report = restoreModes(files(), kFolder, L"\\Backup");
    EXPECT_EQ(report.copied, 1);
    EXPECT_EQ(nameOf(2), L"Restored");
    EXPECT_EQ(nameOf(3), L"Normal");
    EXPECT_EQ(nameOf(4), L"Loud");
}

}  // namespace
}  // namespace cwx::test
