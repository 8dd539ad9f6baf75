// A connection that gathers its writes: what other processes see of them, and when.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceFileSystem.h"
#include "device/core/DeviceLocks.h"
#include "device/core/DeviceLog.h"
#include "device/core/DeviceRegistry.h"
#include "device/core/PendingWrites.h"
#include "device/core/SqliteDatabase.h"
#include "device/core/SqliteDeviceState.h"

namespace cwx::device {
namespace {

using platform::RegistryRoot;
constexpr auto user = RegistryRoot::CurrentUser;
constexpr std::wstring_view kKey = L"\\ControlPanel\\Volume";

class GatheredWritesTest : public ::testing::Test {
protected:
    GatheredWritesTest() {
        EXPECT_TRUE(registry.createKey(user, kKey));
        db->gatherWrites();
    }

    bool set(std::wstring_view name, std::uint32_t number) {
        return registry.setValue(user, kKey, name, platform::dwordValue(number));
    }
    // What another process finds: its own connection to the same file.
    std::optional<std::uint32_t> seen(std::wstring_view name) {
        auto value = seenRegistry.getValue(user, kKey, name);
        return value ? platform::asDword(*value) : std::nullopt;
    }

    // Runs `writes` in a child process over a gathering connection of its own (locks are not
    // inherited) whose files cannot grow more than 1 KiB past the journal's present size: the
    // file size limit stands for a full disk. The child's exit code: 0 when `writes` returned 0,
    // 9 without a connection, 10 without the limit.
    int inChildWithAFullDisk(const std::function<int(SqliteDatabase& mine)>& writes) {
        std::error_code error;
        auto journal = std::filesystem::file_size(file.string() + "-wal", error);
        if (error)
            return -1;
        pid_t child = ::fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{journal + 1024, journal + 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(10);
            auto mine = SqliteDatabase::open(file);
            if (!mine)
                ::_exit(9);
            mine->gatherWrites();
            ::_exit(writes(*mine));
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    test::TempFolder temp;
    std::filesystem::path file = temp.path() / "registry.db";
    std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(file);
    DeviceRegistry registry{*db};
    std::unique_ptr<SqliteDatabase> other = SqliteDatabase::open(file);
    DeviceRegistry seenRegistry{*other};
};

TEST_F(GatheredWritesTest, OthersSeeTheWritesOnlyOnceTheyAreStored) {
    ASSERT_TRUE(set(L"Volume", 1));
    ASSERT_TRUE(set(L"Ringer", 2));
    ASSERT_TRUE(set(L"Volume", 3));
    EXPECT_EQ(registry.getValue(user, kKey, L"Volume"), platform::dwordValue(3)) << "the writer reads its own writes";
    EXPECT_EQ(seen(L"Volume"), std::nullopt);
    EXPECT_EQ(seen(L"Ringer"), std::nullopt);

    EXPECT_TRUE(registry.flush());
    EXPECT_EQ(seen(L"Volume"), 3u);
    EXPECT_EQ(seen(L"Ringer"), 2u);
    EXPECT_TRUE(registry.flush()) << "nothing gathered: nothing to lose";
}

TEST_F(GatheredWritesTest, AWriteThatFailsUndoesOnlyItself) {
    ASSERT_TRUE(set(L"Volume", 1));
    // A write that gets half way and fails: its first row goes with it.
    EXPECT_FALSE(db->writeTransaction([&] {
        Statement insert(*db, "INSERT INTO device_state(name, value) VALUES('half', 'way')");
        return insert.run() && false;
    }));
    EXPECT_FALSE(registry.deleteKey(user, L"\\No\\Such\\Key"));
    // A one-statement write refused by the database (its key is gone).
    ASSERT_TRUE(registry.createKey(user, L"\\Gone"));
    auto gone = registry.openKey(user, L"\\Gone");
    ASSERT_TRUE(gone);
    ASSERT_TRUE(registry.deleteKey(user, L"\\Gone"));
    EXPECT_FALSE(registry.setValue(*gone, L"Volume", platform::dwordValue(9)));
    ASSERT_TRUE(set(L"Ringer", 2));
    EXPECT_TRUE(registry.flush());
    EXPECT_EQ(seen(L"Volume"), 1u);
    EXPECT_EQ(seen(L"Ringer"), 2u);
    SqliteDeviceState state(*other);
    EXPECT_EQ(state.get("half"), std::nullopt);
}

TEST_F(GatheredWritesTest, EveryMeetingWithAnotherProcessStoresWhatWasGathered) {
    SqliteDeviceState state(*db);
    DeviceClock clock(state);
    DeviceFileSystem files(temp.path() / "fs");
    std::filesystem::create_directories(temp.path() / "fs");
    DeviceLocks locks(temp.path() / "locks");
    DeviceLog log(temp.path() / "log.jsonl", "test", [] { return std::string("now"); });
    std::unique_ptr<platform::LockHold> held;
    struct Meeting {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Meeting> meetings = {
        {"a pending-writes commit", [] { commitPendingWrites(); }},
        {"a log line", [&] { log.append("test.line"); }},
        {"a file written", [&] { EXPECT_TRUE(files.writeFile(L"\\a.txt", "a")); }},
        {"a folder made", [&] { EXPECT_TRUE(files.createDirectory(L"\\Folder")); }},
        {"a file moved", [&] { EXPECT_TRUE(files.moveFile(L"\\a.txt", L"\\b.txt")); }},
        {"a file deleted", [&] { EXPECT_TRUE(files.deleteFile(L"\\b.txt")); }},
        {"a sleep", [&] { clock.sleep(std::chrono::milliseconds(1)); }},
        {"a lock taken", [&] { held = locks.acquire(L"Switch", std::chrono::seconds(30)); EXPECT_TRUE(held); }},
        // The lock taken above: the value is written while it is held.
        {"a lock given back", [&] { ASSERT_TRUE(held); held.reset(); }},
        {"a device state set", [&] { EXPECT_TRUE(state.set("radio.registered", "1")); }},
    };
    std::uint32_t number = 10;
    for (const auto& meeting : meetings) {
        SCOPED_TRACE(meeting.what);
        ++number;
        ASSERT_TRUE(set(L"Volume", number));
        EXPECT_NE(seen(L"Volume"), number);
        meeting.act();
        EXPECT_EQ(seen(L"Volume"), number);
    }
    EXPECT_TRUE(registry.flush()) << "every commit above succeeded";
}

// In a child process: the writes gathered say yes, the commit cannot write the journal (the
// file size limit stands for a full disk), and what was gathered is lost and told of.
TEST_F(GatheredWritesTest, ACommitThatCannotBeStoredLosesTheGatheredWritesAndSaysSo) {
    ASSERT_TRUE(set(L"Volume", 1));
    ASSERT_TRUE(registry.flush());
    int code = inChildWithAFullDisk([this](SqliteDatabase& mine) {
        DeviceRegistry writer(mine);
        // Big enough that storing it takes pages past the limit.
        const std::vector<std::uint8_t> big(64 * 1024, 0x5A);
        if (!writer.setValue(user, kKey, L"Big", {platform::RegistryType::Binary, big}))
            return 11;
        if (!writer.setValue(user, kKey, L"Volume", platform::dwordValue(2)))
            return 12;
        if (writer.flush())
            return 13;  // the lost writes must be told of
        if (!writer.flush())
            return 14;  // ...once
        if (writer.getValue(user, kKey, L"Volume") != platform::dwordValue(1))
            return 15;  // undone in this connection too
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(seen(L"Volume"), 1u);
    EXPECT_EQ(seen(L"Big"), std::nullopt);
}

TEST_F(GatheredWritesTest, AStateThatCannotBeStoredIsRefusedAndTheRegistryWritesBeforeItAreToldOf) {
    ASSERT_TRUE(registry.flush());
    int code = inChildWithAFullDisk([this](SqliteDatabase& mine) {
        DeviceRegistry writer(mine);
        SqliteDeviceState state(mine);
        const std::vector<std::uint8_t> big(64 * 1024, 0x5A);
        if (!writer.setValue(user, kKey, L"Big", {platform::RegistryType::Binary, big}))
            return 11;
        if (state.set("audio.waveVolume", "7"))
            return 12;  // stored at once: the failure shows here
        if (writer.flush())
            return 13;  // and the registry write that went with it is told of
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(SqliteDeviceState(*other).get("audio.waveVolume"), std::nullopt);
}

TEST_F(GatheredWritesTest, AWriteAfterTheLockWasHeldLongEnoughStoresWhatCameBefore) {
    ASSERT_TRUE(set(L"Volume", 6));
    std::this_thread::sleep_for(SqliteDatabase::kLongestGathering + std::chrono::milliseconds(50));
    EXPECT_EQ(seen(L"Volume"), std::nullopt) << "nothing stores it by itself";
    ASSERT_TRUE(set(L"Ringer", 7));
    EXPECT_EQ(seen(L"Volume"), 6u);
    EXPECT_EQ(seen(L"Ringer"), std::nullopt) << "the new write starts the next transaction";
    EXPECT_TRUE(registry.flush());
    EXPECT_EQ(seen(L"Ringer"), 7u);
}

TEST_F(GatheredWritesTest, WhatIsStillGatheredIsStoredWhenTheConnectionCloses) {
    ASSERT_TRUE(set(L"Volume", 4));
    EXPECT_EQ(seen(L"Volume"), std::nullopt);
    db.reset();
    EXPECT_EQ(seen(L"Volume"), 4u);
}

TEST_F(GatheredWritesTest, AConnectionLeftToTheProcessEndStoresWhatItGatheredWhenDoneWith) {
    db->leaveOpenAtEnd();
    ASSERT_TRUE(set(L"Volume", 5));
    EXPECT_EQ(seen(L"Volume"), std::nullopt);
    db.reset();
    EXPECT_EQ(seen(L"Volume"), 5u);
    // The connection left open holds no lock: another can still write.
    EXPECT_TRUE(seenRegistry.setValue(user, kKey, L"Volume", platform::dwordValue(6)));
    EXPECT_EQ(seen(L"Volume"), 6u);
}

TEST(GatheredWritesWithoutGathering, EachWriteIsStoredAtOnce) {
    test::TempFolder temp;
    auto db = SqliteDatabase::open(temp.path() / "registry.db");
    auto other = SqliteDatabase::open(temp.path() / "registry.db");
    DeviceRegistry registry(*db);
    DeviceRegistry seen(*other);
    ASSERT_TRUE(registry.createKey(user, kKey));
    ASSERT_TRUE(registry.setValue(user, kKey, L"Volume", platform::dwordValue(5)));
    EXPECT_EQ(seen.getValue(user, kKey, L"Volume"), platform::dwordValue(5));
    EXPECT_TRUE(registry.flush());
}

// A log that gathers its lines holds them back with the gathered writes they tell of.
class GatheredLogLinesTest : public GatheredWritesTest {
protected:
    GatheredLogLinesTest() { log.gatherLines(); }

    // The lines in the file, as another process reads it (not through `log`, which would store
    // what it holds first).
    std::vector<std::string> linesInFile() {
        std::vector<std::string> lines;
        std::ifstream in(logFile);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    bool fileHolds(std::string_view event) {
        for (const auto& line : linesInFile())
            if (line.find("\"event\":\"" + std::string(event) + "\"") != std::string::npos)
                return true;
        return false;
    }

    std::filesystem::path logFile = temp.path() / "log.jsonl";
    DeviceLog log{logFile, "test", [] { return std::string("now"); }};
};

// Notes, when its writes are stored, whether the log file already held a given line.
class StoreSpy final : public PendingWrites {
public:
    explicit StoreSpy(std::function<void()> onStore) : onStore_(std::move(onStore)) { notePendingWrites(*this); }
    ~StoreSpy() { forgetPendingWrites(*this); }
    void commitPending() override {
        forgetPendingWrites(*this);
        onStore_();
    }

private:
    std::function<void()> onStore_;
};

TEST_F(GatheredLogLinesTest, LinesWaitForAMeetingAndComeAfterTheWritesTheyTellOf) {
    log.append("first");
    ASSERT_TRUE(set(L"Volume", 5));
    // Registered after the line was held: its writes are still stored before the line.
    bool lineShownBeforeSpyStored = true;
    StoreSpy spy([&] { lineShownBeforeSpyStored = fileHolds("first"); });
    log.append("second", {{"n", 2}});
    EXPECT_TRUE(linesInFile().empty()) << "no meeting yet";
    EXPECT_EQ(seen(L"Volume"), std::nullopt);

    DeviceFileSystem files(temp.path() / "fs");
    std::filesystem::create_directories(temp.path() / "fs");
    EXPECT_TRUE(files.writeFile(L"\\a.txt", "a"));

    EXPECT_FALSE(lineShownBeforeSpyStored);
    EXPECT_EQ(seen(L"Volume"), 5u);
    auto lines = linesInFile();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"event\":\"first\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"event\":\"second\",\"n\":2"), std::string::npos) << lines[1];
}

TEST_F(GatheredLogLinesTest, ReadingTheLogShowsTheLinesHeldBack) {
    log.append("held");
    EXPECT_TRUE(linesInFile().empty());
    auto entries = log.read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event, "held");
    EXPECT_EQ(linesInFile().size(), 1u) << "stored once, not again";
    EXPECT_EQ(log.read().size(), 1u);
}

TEST_F(GatheredLogLinesTest, ALogDoneWithStoresWhatItHeldAfterTheGatheredWrites) {
    {
        DeviceLog shortLived{logFile, "test", [] { return std::string("now"); }};
        shortLived.gatherLines();
        ASSERT_TRUE(set(L"Volume", 6));
        shortLived.append("last words");
        EXPECT_EQ(seen(L"Volume"), std::nullopt);
    }
    EXPECT_TRUE(fileHolds("last words"));
    EXPECT_EQ(seen(L"Volume"), 6u);
}

TEST_F(GatheredLogLinesTest, HeldLinesAreBoundedBySize) {
    const std::string filler(1024, 'x');
    std::size_t appended = 0;
    while (linesInFile().empty() && appended * filler.size() < 4 * DeviceLog::kMostHeldBytes) {
        log.append("filler", {{"text", filler}});
        ++appended;
    }
    EXPECT_FALSE(linesInFile().empty());
    // Each line is a little longer than the filler: stored by the time the bound is reached.
    EXPECT_LE(appended * filler.size(), DeviceLog::kMostHeldBytes);
    EXPECT_EQ(linesInFile().size(), appended) << "every held line stored whole, in one go";
}

}  // namespace
}  // namespace cwx::device
