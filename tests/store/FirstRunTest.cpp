/*
 * Checks what a program start writes into the folder of its executable: three subfolders, the mode
 * files and the global settings file. Tests prepare an in-memory file system and registry, call
 * run() once or more, then look at the bytes and the write count. The global file doubles as the
 * mark of a finished first start: it is written last, and once it loads, missing modes are not
 * created again. A settings file with unusable content is kept under another name before a new one
 * takes its place.
 */
#include "store/SettingsFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/Processes.h"
#include "store/TagFile.h"
#include "support/MemoryFileSystem.h"
#include "support/MemoryRegistry.h"
#include "support/RecordingPlatform.h"

namespace cwx {
namespace {

using platform::RegistryRoot;

// Supplies the executable path from which prepareFirstRun derives its folder; tests move the
// installation by assigning module before run(). Both launch methods report failure, so no test
// can start a process.
class FixedProcesses final : public platform::Processes {
public:
    std::wstring module = L"\\Program Files\\CWXTools\\CWXTools.exe";
    std::wstring moduleFileName() override { return module; }
    bool createProcess(std::wstring_view, std::wstring_view) override { return false; }
    bool shellExecute(std::wstring_view) override { return false; }
};

// Must stay equal to the folder part of FixedProcesses::module, or the helpers below look where
// nothing is written.
constexpr std::wstring_view kFolder = L"\\Program Files\\CWXTools";

class FirstRunTest : public ::testing::Test {
protected:
    // The parent folder has to exist before its child. Of the two registry classes only Alarms
    // ends up in a mode file, because the subkey named Phone is skipped.
    void SetUp() override {
        ASSERT_TRUE(files.createDirectory(L"\\Program Files"));
        ASSERT_TRUE(files.createDirectory(kFolder));
        registry.put(RegistryRoot::CurrentUser, L"\\ControlPanel\\Notifications\\{A1}", L"",
                     platform::textValue(L"Alarms"));
        registry.put(RegistryRoot::CurrentUser, L"\\ControlPanel\\Notifications\\Phone", L"",
                     platform::textValue(L"Phone calls"));
    }
    void run() { prepareFirstRun(files, registry, processes, log); }
    // An absent file gives an empty optional, while a zero-byte file gives an empty string; the
    // tests rely on that difference.
    std::optional<std::string> mode(int n) const { return files.content(modeFilePath(kFolder, n)); }
    std::optional<std::string> global() const { return files.content(globalSettingsPath(kFolder)); }
    // Placing a file this way does not raise writeCount, so the counts cover only what run()
    // writes.
    void putMode(int n, std::string bytes) { files.put(modeFilePath(kFolder, n), std::move(bytes)); }

    test::MemoryFileSystem files;
    test::MemoryRegistry registry;
    FixedProcesses processes;
    test::RecordingLog log;
};

TEST_F(FirstRunTest, AFreshDeviceGetsFoldersGlobalFileAndModesOneToFive) {
    run();
    for (std::wstring_view folder : {L"\\CWXIcons", L"\\CWXModes", L"\\CWXLang"})
        EXPECT_TRUE(files.hasDirectory(std::wstring(kFolder) + std::wstring(folder))) << std::wstring(folder).c_str();
    ASSERT_TRUE(global());
    // 32 bytes are the 12 of the first line with its line end plus the 20 of the tab, the entry
    // and its line end.
    EXPECT_EQ(global()->substr(0, 32), "<Calmwise>\r\n\t<DefaultMode : 3>\r\n");
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(mode(n)) << n;
    EXPECT_FALSE(mode(6));
    EXPECT_FALSE(mode(7));
    EXPECT_FALSE(files.content(logSettingsPath(kFolder)));
    // Five modes and the global file make six; creating folders does not count as a write.
    EXPECT_EQ(files.writeCount, 6);
    EXPECT_EQ(registry.openKeys(), 0);
}

TEST_F(FirstRunTest, ModeOneHoldsMuteFollowedByTheNotificationBlocks) {
    run();
    TagFile mute(files);
    ASSERT_EQ(mute.load(modeFilePath(kFolder, 1)), 1);
    EXPECT_EQ(mute.get(L"Mode Name"), L"Mute");
    EXPECT_EQ(mute.countNotifications(), 1);
    // The Alarms class has no Wave value in the registry, so its block gets an empty wave beside
    // the default options and duration.
    const std::string tail =
        "\t<EnablePower : 1>\r\n"
        "\t<Notification : Alarms>\r\n\t\t<Options : 1073741832>\r\n\t\t<Duration : 10>\r\n\t\t<Wave : >\r\n"
        "<\\Mode>";
    // Without this check a shorter file would make the unsigned subtraction below wrap, and substr
    // would throw instead of failing the test.
    ASSERT_GE(mode(1)->size(), tail.size());
    EXPECT_EQ(mode(1)->substr(mode(1)->size() - tail.size()), tail);
}

TEST_F(FirstRunTest, ANextStartChangesNothing) {
    run();
    const auto before = files.writeCount;
    run();
    EXPECT_EQ(files.writeCount, before);
}

// A mode the user has deleted must stay deleted, so the absence of a mode alone does not trigger a
// rewrite.
TEST_F(FirstRunTest, AMissingModeIsNotRecreatedWhileTheGlobalFileLoads) {
    run();
    ASSERT_TRUE(files.deleteFile(modeFilePath(kFolder, 2)));
    files.writeCount = 0;
    run();
    EXPECT_FALSE(mode(2));
    EXPECT_EQ(files.writeCount, 0);
}

// Here the modes exist and only the global file is gone: the single write is the global file, and
// no mode with content is overwritten.
TEST_F(FirstRunTest, AMissingGlobalFileIsRewrittenAndExistingModesKeepTheirContents) {
    for (int n = 1; n <= 5; ++n)
        putMode(n, "<Mode>\r\n\t<Mode Name : Mine " + std::to_string(n) + ">\r\n<\\Mode>");
    run();
    ASSERT_TRUE(global());
    EXPECT_EQ(files.writeCount, 1);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(mode(n), "<Mode>\r\n\t<Mode Name : Mine " + std::to_string(n) + ">\r\n<\\Mode>");
}

// An empty file counts as missing, for the global file and for modes alike. Mode 1 has content and
// stays; modes 2 to 5 plus the global file give the five writes.
TEST_F(FirstRunTest, AZeroByteGlobalFileIsRewrittenWithTheMissingAndEmptyModes) {
    files.put(globalSettingsPath(kFolder), "");
    putMode(1, "<Mode>\r\n\t<Mode Name : Mine>\r\n<\\Mode>");
    putMode(3, "");
    run();
    ASSERT_TRUE(global());
    EXPECT_EQ(global()->substr(0, 12), "<Calmwise>\r\n");
    EXPECT_EQ(mode(1), "<Mode>\r\n\t<Mode Name : Mine>\r\n<\\Mode>");
    for (int n : {2, 3, 4, 5}) {
        TagFile file(files);
        ASSERT_EQ(file.load(modeFilePath(kFolder, n)), 1) << n;
        EXPECT_FALSE(file.get(L"Mode Name").empty()) << n;
    }
    EXPECT_EQ(files.writeCount, 5);
}

TEST_F(FirstRunTest, FilesThatCannotBeCreatedAreTriedAgainNextStart) {
    processes.module = L"\\Not Installed\\CWXTools.exe";
    run();
    EXPECT_FALSE(files.hasDirectory(L"\\Not Installed\\CWXModes"));
    EXPECT_EQ(files.writeCount, 0);

    // Once the parent folder exists, the same call succeeds, which shows that the failed start
    // left nothing behind that blocks a later one.
    ASSERT_TRUE(files.createDirectory(L"\\Not Installed"));
    run();
    EXPECT_TRUE(files.content(L"\\Not Installed\\CWXModes\\CWXPhone.txt"));
    EXPECT_TRUE(files.content(L"\\Not Installed\\CWXModes\\CWXMode5.txt"));
}

TEST_F(FirstRunTest, AFirstStartEndedAfterAnyWriteIsCompletedByTheNext) {
    run();
    std::map<int, std::string> whole;
    for (int n = 1; n <= 5; ++n)
        whole[n] = *mode(n);
    const std::string wholeGlobal = *global();

    // A full first start needs six writes, so limits of 0 to 5 stop it before each write in turn.
    // With 5 allowed, all modes are there and just the global file is refused.
    for (int writes = 0; writes <= 5; ++writes) {
        test::MemoryFileSystem fresh;
        ASSERT_TRUE(fresh.createDirectory(L"\\Program Files"));
        ASSERT_TRUE(fresh.createDirectory(kFolder));
        fresh.writesLeft = writes;
        prepareFirstRun(fresh, registry, processes, log);
        // Whatever was written, the global file is not there unless every mode is.
        EXPECT_FALSE(fresh.content(globalSettingsPath(kFolder))) << writes;

        // A negative value lifts the limit. The registry is the same as in the first run, so the
        // completed files must match byte for byte.
        fresh.writesLeft = -1;
        prepareFirstRun(fresh, registry, processes, log);
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(fresh.content(modeFilePath(kFolder, n)), whole[n]) << writes << " mode " << n;
        EXPECT_EQ(fresh.content(globalSettingsPath(kFolder)), wholeGlobal) << writes;
    }
}

TEST_F(FirstRunTest, AGlobalFileWithoutEntriesIsKeptAsideAndRebuiltWithTheMissingModes) {
    // The explicit length keeps the leading zero bytes; without it the string would end at the
    // first one and be empty, which is the zero-byte case instead.
    const std::string damaged("\0\0\0garbage <without entries>\r\n", 30);
    files.put(globalSettingsPath(kFolder), damaged);
    putMode(1, "<Mode>\r\n\t<Mode Name : Mine>\r\n<\\Mode>");
    run();
    EXPECT_EQ(files.content(globalSettingsPath(kFolder) + L".damaged"), damaged);
    ASSERT_TRUE(global());
    EXPECT_EQ(global()->substr(0, 32), "<Calmwise>\r\n\t<DefaultMode : 3>\r\n");
    EXPECT_EQ(mode(1), "<Mode>\r\n\t<Mode Name : Mine>\r\n<\\Mode>");
    EXPECT_TRUE(mode(2));
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_NE(log.reports[0].find("holds no entries"), std::string::npos) << log.reports[0];

    // A second damaged file does not take the place of the first one kept.
    files.put(globalSettingsPath(kFolder), "again");
    run();
    EXPECT_EQ(files.content(globalSettingsPath(kFolder) + L".damaged"), damaged);
    EXPECT_EQ(files.content(globalSettingsPath(kFolder) + L".damaged2"), "again");
}

// A stray zero at the front does not make the file count as damaged as long as its entries can be
// found, so it is neither moved nor rewritten.
TEST_F(FirstRunTest, AGlobalFileWithAZeroByteFirstStillServes) {
    run();
    const std::string withZero = std::string(1, '\0') + *global();
    files.put(globalSettingsPath(kFolder), withZero);
    files.writeCount = 0;
    run();
    EXPECT_EQ(global(), withZero);
    EXPECT_EQ(files.writeCount, 0);
}

TEST_F(FirstRunTest, SettingsFilesTooLargeToReadAreKeptAsideAndRebuilt) {
    std::string huge = "<Calmwise>\r\n\t<DefaultMode : 4>\r\n";
    // The filler alone reaches the limit, so the text before it pushes the file over. Its
    // DefaultMode of 4 must not survive into the rebuilt file, which has 3 again.
    huge += std::string(maxSettingsFileBytes, 'x');
    files.put(globalSettingsPath(kFolder), huge);
    putMode(2, "<Mode>\r\n\t<Mode Name : Big>\r\n" + std::string(maxSettingsFileBytes, 'y') + "<\\Mode>");
    const std::string bigMode = *mode(2);
    run();
    EXPECT_EQ(files.content(globalSettingsPath(kFolder) + L".damaged"), huge);
    EXPECT_EQ(files.content(modeFilePath(kFolder, 2) + L".damaged"), bigMode);
    EXPECT_EQ(global()->substr(0, 32), "<Calmwise>\r\n\t<DefaultMode : 3>\r\n");
    TagFile quiet(files);
    ASSERT_EQ(quiet.load(modeFilePath(kFolder, 2)), 1);
    EXPECT_EQ(quiet.get(L"Mode Name"), L"Quiet");
    // One report for the global file and one for mode 2.
    ASSERT_EQ(log.reports.size(), 2u);
    for (const auto& report : log.reports)
        EXPECT_NE(report.find("is larger than 1048576 bytes"), std::string::npos) << report;
}

TEST_F(FirstRunTest, ADamagedGlobalFileThatCannotBeKeptIsLeftAsItIs) {
    files.put(globalSettingsPath(kFolder), "no entries");
    files.put(globalSettingsPath(kFolder) + L".damaged", "older");
    // Together with the plain .damaged name this occupies a hundred names, up to .damaged100. With
    // no free name left, the old content is not overwritten and no modes are written either.
    for (int n = 2; n <= 100; ++n)
        files.put(globalSettingsPath(kFolder) + L".damaged" + std::to_wstring(n), "older");
    run();
    EXPECT_EQ(global(), "no entries");
    EXPECT_FALSE(mode(1));
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_NE(log.reports[0].find("could not be kept aside"), std::string::npos);
}

TEST_F(FirstRunTest, AModuleNameWithoutFolderUsesTheRoot) {
    processes.module = L"CWXTools.exe";
    run();
    EXPECT_TRUE(files.content(L"\\CWXModes\\CWXPhone.txt"));
    EXPECT_TRUE(files.hasDirectory(L"\\CWXIcons"));
}

}  // namespace
}  // namespace cwx
