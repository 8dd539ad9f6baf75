// A connection that gathers its writes: what other processes see of them, and when.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

}  // namespace
}  // namespace cwx::device
