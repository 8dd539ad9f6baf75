// A unit of work: what other processes see of the writes made in it, and when.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "device/core/DeviceLog.h"
#include "device/core/DeviceRegistry.h"
#include "device/core/UnitOfWork.h"
#include "device/core/SqliteDatabase.h"
#include "device/core/SqliteDeviceState.h"

namespace cwx::device {
namespace {

using platform::RegistryRoot;
constexpr auto user = RegistryRoot::CurrentUser;
constexpr std::wstring_view kKey = L"\\ControlPanel\\Volume";

class UnitOfWorkTest : public ::testing::Test {
protected:
    UnitOfWorkTest() { EXPECT_TRUE(registry.createKey(user, kKey)); }

    bool set(std::wstring_view name, std::uint32_t number) {
        return registry.setValue(user, kKey, name, platform::dwordValue(number));
    }
    // What another process finds: its own connection to the same file.
    std::optional<std::uint32_t> seen(std::wstring_view name) {
        auto value = seenRegistry.getValue(user, kKey, name);
        return value ? platform::asDword(*value) : std::nullopt;
    }

    // Runs `writes` in a child process, in a unit of work, over a connection of its own (locks are not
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
            UnitOfWork work;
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
    // Writes of the test body go to this unit; a test ends it with work.reset().
    std::optional<UnitOfWork> work{std::in_place};
};

TEST_F(UnitOfWorkTest, OthersSeeTheWritesOnlyOnceTheyAreStored) {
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

    ASSERT_TRUE(set(L"Volume", 4));
    EXPECT_EQ(seen(L"Volume"), 3u);
    work.reset();
    EXPECT_EQ(seen(L"Volume"), 4u) << "stored at the unit's end";
}

TEST_F(UnitOfWorkTest, AUnitInsideAnotherJoinsItAndTheWritesAreStoredWhenTheLastEnds) {
    auto inner = std::make_unique<UnitOfWork>();
    ASSERT_TRUE(set(L"Volume", 1));
    ASSERT_TRUE(set(L"Ringer", 2));
    EXPECT_EQ(seen(L"Volume"), std::nullopt);
    work.reset();  // the outer unit ends first
    EXPECT_EQ(seen(L"Volume"), std::nullopt) << "the inner unit is still open";
    inner.reset();
    EXPECT_EQ(seen(L"Volume"), 1u);
    EXPECT_EQ(seen(L"Ringer"), 2u);
    ASSERT_TRUE(set(L"Volume", 3));
    EXPECT_EQ(seen(L"Volume"), 3u) << "no unit open: stored at once";
}

TEST_F(UnitOfWorkTest, AWriteThatFailsUndoesOnlyItself) {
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

// The registry's unit of work: from the first key the port opens to the last it closes. Another
// process sees nothing of it before, and can write at once after (no lock is left held).
TEST_F(UnitOfWorkTest, TheWritesThroughOpenKeysAreOneUnitStoredWhenTheLastKeyCloses) {
    work.reset();
    auto volume = registry.openKey(user, kKey);
    ASSERT_TRUE(volume);
    ASSERT_TRUE(registry.createKey(user, L"\\ControlPanel\\Sounds"));
    auto sounds = registry.openKey(user, L"\\ControlPanel\\Sounds");
    ASSERT_TRUE(sounds);
    ASSERT_TRUE(registry.setValue(*volume, L"Volume", platform::dwordValue(7)));
    ASSERT_TRUE(registry.setValue(*sounds, L"Ringer", platform::dwordValue(8)));
    registry.closeKey(*volume);
    EXPECT_EQ(seen(L"Volume"), std::nullopt) << "a key is still open";
    registry.closeKey(*sounds);
    EXPECT_EQ(seen(L"Volume"), 7u);
    EXPECT_EQ(seenRegistry.getValue(user, L"\\ControlPanel\\Sounds", L"Ringer"), platform::dwordValue(8));
    EXPECT_TRUE(registry.flush());
    EXPECT_TRUE(seenRegistry.setValue(user, kKey, L"Volume", platform::dwordValue(9)));

    // Outside a key's step every write is stored at once: whatever the process does next
    // (a message, a process started, a wait, a lock), the others find it stored.
    SqliteDeviceState state(*db);
    ASSERT_TRUE(state.set("radio.registered", "1"));
    EXPECT_EQ(SqliteDeviceState(*other).get("radio.registered"), "1");
    ASSERT_TRUE(set(L"Ringer", 3));
    EXPECT_EQ(seen(L"Ringer"), 3u);
}

// In a child process: the writes gathered say yes, the commit cannot write the journal (the
// file size limit stands for a full disk), and what was gathered is lost and told of.
TEST_F(UnitOfWorkTest, ACommitThatCannotBeStoredLosesTheGatheredWritesAndSaysSo) {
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

TEST_F(UnitOfWorkTest, AStateThatCannotBeStoredIsRefusedAndTheRegistryWritesBeforeItAreToldOf) {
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

TEST_F(UnitOfWorkTest, AWriteAfterTheLockWasHeldLongEnoughStoresWhatCameBefore) {
    ASSERT_TRUE(set(L"Volume", 6));
    std::this_thread::sleep_for(SqliteDatabase::kLongestGathering + std::chrono::milliseconds(50));
    EXPECT_EQ(seen(L"Volume"), std::nullopt) << "nothing stores it by itself";
    ASSERT_TRUE(set(L"Ringer", 7));
    EXPECT_EQ(seen(L"Volume"), 6u);
    EXPECT_EQ(seen(L"Ringer"), std::nullopt) << "the new write starts the next transaction";
    EXPECT_TRUE(registry.flush());
    EXPECT_EQ(seen(L"Ringer"), 7u);
}

TEST_F(UnitOfWorkTest, WhatIsStillGatheredIsStoredWhenTheConnectionCloses) {
    ASSERT_TRUE(set(L"Volume", 4));
    EXPECT_EQ(seen(L"Volume"), std::nullopt);
    db.reset();
    EXPECT_EQ(seen(L"Volume"), 4u);
}

TEST_F(UnitOfWorkTest, AConnectionLeftToTheProcessEndStoresWhatItGatheredWhenDoneWith) {
    db->leaveOpenAtEnd();
    ASSERT_TRUE(set(L"Volume", 5));
    EXPECT_EQ(seen(L"Volume"), std::nullopt);
    db.reset();
    EXPECT_EQ(seen(L"Volume"), 5u);
    // The connection left open holds no lock: another can still write.
    EXPECT_TRUE(seenRegistry.setValue(user, kKey, L"Volume", platform::dwordValue(6)));
    EXPECT_EQ(seen(L"Volume"), 6u);
}

TEST(WritesWithoutAUnitOfWork, EachIsStoredAtOnce) {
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

// In a unit of work, a log holds its lines back with the writes they tell of.
class UnitOfWorkLogLinesTest : public UnitOfWorkTest {
protected:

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
class StoreSpy final : public UnitOfWork::Member {
public:
    explicit StoreSpy(std::function<void()> onStore) : onStore_(std::move(onStore)) { UnitOfWork::join(*this); }
    ~StoreSpy() { UnitOfWork::leave(*this); }
    void storeHeld() override {
        UnitOfWork::leave(*this);
        onStore_();
    }

private:
    std::function<void()> onStore_;
};

TEST_F(UnitOfWorkLogLinesTest, LinesWaitForTheUnitsEndAndComeAfterTheWritesTheyTellOf) {
    log.append("first");
    ASSERT_TRUE(set(L"Volume", 5));
    // Registered after the line was held: its writes are still stored before the line.
    bool lineShownBeforeSpyStored = true;
    StoreSpy spy([&] { lineShownBeforeSpyStored = fileHolds("first"); });
    log.append("second", {{"n", 2}});
    EXPECT_TRUE(linesInFile().empty()) << "the unit is still open";
    EXPECT_EQ(seen(L"Volume"), std::nullopt);

    work.reset();

    EXPECT_FALSE(lineShownBeforeSpyStored);
    EXPECT_EQ(seen(L"Volume"), 5u);
    auto lines = linesInFile();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"event\":\"first\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"event\":\"second\",\"n\":2"), std::string::npos) << lines[1];
}

TEST_F(UnitOfWorkLogLinesTest, ReadingTheLogShowsTheLinesHeldBack) {
    log.append("held");
    EXPECT_TRUE(linesInFile().empty());
    auto entries = log.read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event, "held");
    EXPECT_TRUE(linesInFile().empty()) << "reading stores nothing";
    work.reset();
    EXPECT_EQ(linesInFile().size(), 1u);
    EXPECT_EQ(log.read().size(), 1u) << "stored once, read once";
}

TEST_F(UnitOfWorkLogLinesTest, ALogDoneWithStoresWhatItHeldAfterTheGatheredWrites) {
    {
        DeviceLog shortLived{logFile, "test", [] { return std::string("now"); }};
        ASSERT_TRUE(set(L"Volume", 6));
        shortLived.append("last words");
        EXPECT_EQ(seen(L"Volume"), std::nullopt);
    }
    EXPECT_TRUE(fileHolds("last words"));
    EXPECT_EQ(seen(L"Volume"), 6u);
}

TEST_F(UnitOfWorkLogLinesTest, HeldLinesAreBoundedBySize) {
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
