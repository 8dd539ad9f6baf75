/*
 * Checks a registry kept in an SQLite database: keys, typed values, handles, enumeration and
 * sorted dumps. A test creates a key by path, opens it for a handle and reads or writes values
 * through that handle, or uses the overloads that take root and path directly. Failure shows as
 * false or as an empty optional. The last test leaves the fixture and lets several processes and
 * threads write to one database file.
 */
#include "device/core/DeviceRegistry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "TempFolder.h"
#include "device/core/SqliteDatabase.h"

namespace cwx::device {
namespace {

using platform::RegistryRoot;
using platform::RegistryType;
using platform::RegistryValue;
constexpr auto user = RegistryRoot::CurrentUser;
constexpr auto machine = RegistryRoot::LocalMachine;

class DeviceRegistryTest : public ::testing::Test {
protected:
    // The members are built in the order of their declaration: the folder, the database in it,
    // then the registry that works on that database. They are destroyed in reverse, so the
    // registry goes before its connection.
    DeviceRegistryTest() : db(SqliteDatabase::open(temp.path() / "registry.db")), registry(*db) {}
    test::TempFolder temp;
    std::unique_ptr<SqliteDatabase> db;
    DeviceRegistry registry;
};

TEST_F(DeviceRegistryTest, MissingKeyDoesNotOpen) {
    EXPECT_FALSE(registry.openKey(user, L"\\ControlPanel\\Volume"));
    ASSERT_TRUE(registry.createKey(user, L"\\ControlPanel\\Volume"));
    EXPECT_TRUE(registry.openKey(user, L"\\ControlPanel\\Volume"));
    EXPECT_TRUE(registry.openKey(user, L"\\ControlPanel")) << "parents are created with the key";
    EXPECT_FALSE(registry.openKey(machine, L"\\ControlPanel\\Volume")) << "roots are separate";
}

TEST_F(DeviceRegistryTest, PathsAreCaseInsensitiveAndKeepTheirCase) {
    ASSERT_TRUE(registry.createKey(user, L"\\ControlPanel\\BackLight"));
    // Another case and no leading backslash still lead to the existing key. Only Sub is new, and
    // the spelling from the first creation stays, as the dump below shows.
    ASSERT_TRUE(registry.createKey(user, L"controlpanel\\BACKLIGHT\\Sub"));
    // Trailing and doubled backslashes are ignored, so all three spellings open the same key.
    for (const wchar_t* path : {L"\\controlpanel\\backlight", L"CONTROLPANEL\\BackLight\\", L"\\\\ControlPanel\\\\BackLight"}) {
        auto key = registry.openKey(user, path);
        ASSERT_TRUE(key);
        ASSERT_TRUE(registry.setValue(*key, L"BrightNess", platform::dwordValue(3)));
        registry.closeKey(*key);
    }
    auto dump = registry.dump(user, L"\\ControlPanel");
    ASSERT_TRUE(dump);
    std::vector<std::wstring> paths;
    for (const auto& key : *dump)
        paths.push_back(key.path);
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"ControlPanel", L"ControlPanel\\BackLight", L"ControlPanel\\BackLight\\Sub"}));
    // Three writes under one name leave a single value.
    ASSERT_EQ((*dump)[1].values.size(), 1u);
    EXPECT_EQ((*dump)[1].values[0].first, L"BrightNess");
    EXPECT_EQ(registry.getValue(user, L"\\CONTROLPANEL\\BACKLIGHT", L"brightness"), platform::dwordValue(3));
}

TEST_F(DeviceRegistryTest, ValuesKeepTheirTypeAndBytes) {
    ASSERT_TRUE(registry.createKey(user, L"\\K"));
    auto key = registry.openKey(user, L"\\K");
    ASSERT_TRUE(key);
    // The zero byte in front would cut the data short if it were ever handled as a C string.
    const RegistryValue binary{RegistryType::Binary, {0x00, 0xFF, 0x10}};
    const RegistryValue empty{RegistryType::Binary, {}};
    struct Case {
        const wchar_t* name;
        RegistryValue value;
    } cases[] = {{L"Number", platform::dwordValue(0xCCCCCCCC)},
                 {L"Text", platform::textValue(L"\\Windows\\Rings\\Classic.wav")},
                 {L"", platform::textValue(L"Reminders")},
                 {L"Bytes", binary},
                 {L"Empty", empty},
                 {L"EmptyText", platform::textValue(L"")}};
    for (const auto& c : cases)
        ASSERT_TRUE(registry.setValue(*key, c.name, c.value));
    for (const auto& c : cases)
        EXPECT_EQ(registry.queryValue(*key, c.name), c.value);
    EXPECT_FALSE(registry.queryValue(*key, L"Missing"));
    // The new value has another type as well, so type and bytes must be replaced together.
    ASSERT_TRUE(registry.setValue(*key, L"number", platform::textValue(L"now text")));
    EXPECT_EQ(registry.queryValue(*key, L"Number"), platform::textValue(L"now text")) << "replaced, whatever the case";
}

TEST_F(DeviceRegistryTest, SubkeysEnumerateInCreationOrder) {
    // These names are neither in alphabetical order nor in its reverse, so a sorted enumeration
    // would fail the test.
    for (const wchar_t* name : {L"Zeta", L"alpha", L"Phone", L"{B0}"})
        ASSERT_TRUE(registry.createKey(user, std::wstring(L"\\ControlPanel\\Notifications\\") + name));
    auto key = registry.openKey(user, L"\\ControlPanel\\Notifications");
    ASSERT_TRUE(key);
    EXPECT_EQ(registry.subkeyCount(*key), 4u);
    std::vector<std::wstring> names;
    // The loop ends at the first index without a name, which is how a caller can enumerate without
    // asking for the count.
    for (std::uint32_t i = 0; auto name = registry.subkeyName(*key, i); ++i)
        names.push_back(*name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Zeta", L"alpha", L"Phone", L"{B0}"}));
    EXPECT_FALSE(registry.subkeyName(*key, 4));
}

TEST_F(DeviceRegistryTest, HandleOfADeletedKeyFails) {
    ASSERT_TRUE(registry.createKey(user, L"\\Software\\HTC\\BTProfile"));
    auto key = registry.openKey(user, L"\\Software\\HTC\\BTProfile");
    ASSERT_TRUE(key);
    // Deletes the parent of the open key, spelled in another case. The handle below it must go
    // dead as well.
    ASSERT_TRUE(registry.deleteKey(user, L"\\software\\htc"));
    EXPECT_FALSE(registry.setValue(*key, L"ON", platform::dwordValue(1)));
    EXPECT_FALSE(registry.subkeyCount(*key));
    EXPECT_FALSE(registry.openKey(user, L"\\Software\\HTC\\BTProfile")) << "subkeys go with the key";
    // A key made again under the same path is a new key: the old handle stays dead.
    ASSERT_TRUE(registry.createKey(user, L"\\Software\\HTC\\BTProfile"));
    // If handles were tied to the path instead of to the key itself, this write would land in the
    // new key.
    EXPECT_FALSE(registry.setValue(*key, L"ON", platform::dwordValue(1)));
    EXPECT_FALSE(registry.deleteKey(user, L"\\")) << "a root cannot be deleted";
    EXPECT_FALSE(registry.deleteKey(user, L"\\Missing"));
}

TEST_F(DeviceRegistryTest, ClosedHandleFails) {
    ASSERT_TRUE(registry.createKey(user, L"\\K"));
    auto key = registry.openKey(user, L"\\K");
    ASSERT_TRUE(key);
    registry.closeKey(*key);
    EXPECT_FALSE(registry.setValue(*key, L"V", platform::dwordValue(1)));
    EXPECT_FALSE(registry.queryValue(*key, L"V"));
}

TEST_F(DeviceRegistryTest, DumpSortsByPathComponentsThenValueName) {
    ASSERT_TRUE(registry.createKey(user, L"\\A\\b"));
    ASSERT_TRUE(registry.createKey(user, L"\\A-C"));
    // Only c is new here, since A and b are matched whatever their case.
    ASSERT_TRUE(registry.createKey(user, L"\\a\\B\\c"));
    ASSERT_TRUE(registry.setValue(user, L"\\A", L"zed", platform::dwordValue(1)));
    ASSERT_TRUE(registry.setValue(user, L"\\A", L"Alpha", platform::dwordValue(2)));
    ASSERT_TRUE(registry.setValue(user, L"\\A", L"", platform::dwordValue(3)));
    auto dump = registry.dump(user, L"");
    ASSERT_TRUE(dump);
    std::vector<std::wstring> paths;
    for (const auto& key : *dump)
        paths.push_back(key.path);
    // As plain text, A-C would sort before A\b, because the hyphen has a lower code than the
    // backslash. Comparing component by component keeps everything below A together. The root
    // itself comes first with an empty path.
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"", L"A", L"A\\b", L"A\\b\\c", L"A-C"}));
    std::vector<std::wstring> names;
    for (const auto& [name, value] : (*dump)[1].values)
        names.push_back(name);
    // Written as zed, Alpha and the unnamed value, so this order comes from sorting.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"", L"Alpha", L"zed"}));
    EXPECT_FALSE(registry.dump(user, L"\\Missing"));
}

// Writers with their own connections, as separate processes are, lose no write. The parent
// holds no connection while it forks: a database connection must not cross a fork.
TEST(DeviceRegistryConcurrency, ConcurrentWritersLoseNothing) {
    test::TempFolder temp;
    const auto file = temp.path() / "registry.db";
    {
        auto db = SqliteDatabase::open(file);
        ASSERT_TRUE(db);
        DeviceRegistry registry(*db);
        ASSERT_TRUE(registry.createKey(user, L"\\Shared"));
    }
    constexpr int writers = 4;
    constexpr int writesEach = 150;
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        // The children are forked before any thread starts, as a forked child keeps only the
        // thread that called fork.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit on every path, so it never returns into the test runner
        // and runs none of the parent's destructors. Its exit code reports the result: 2 when the
        // database did not open, 1 when a write failed, 0 otherwise.
        if (pid == 0) {
            auto own = SqliteDatabase::open(file);
            if (!own)
                ::_exit(2);
            DeviceRegistry mine(*own);
            int failures = 0;
            // One step per value, as the system writes one: open, write, close.
            for (int i = 0; i < writesEach; ++i) {
                auto key = mine.openKey(user, L"\\Shared");
                // Writer and index make each name unique, such as w2_17, so no write replaces
                // another and a lost one shows in the final count.
                std::wstring name = L"w" + std::to_wstring(w) + L"_" + std::to_wstring(i);
                if (!key || !mine.setValue(*key, name, platform::dwordValue(static_cast<std::uint32_t>(i))))
                    ++failures;
                if (key)
                    mine.closeKey(*key);
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    // Threads of this process write at the same time, each with its own connection.
    std::vector<std::thread> threads;
    // Atomic because both threads may count a failure at the same moment.
    std::atomic<int> threadFailures = 0;
    // The thread number is captured by value, since the loop variable changes while the threads
    // run.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            auto own = SqliteDatabase::open(file);
            if (!own) {
                ++threadFailures;
                return;
            }
            DeviceRegistry mine(*own);
            for (int i = 0; i < writesEach; ++i)
                if (!mine.setValue(user, L"\\Shared", L"t" + std::to_wstring(t) + L"_" + std::to_wstring(i),
                                   platform::dwordValue(1)))
                    ++threadFailures;
        });
    for (auto& thread : threads)
        thread.join();
    // All writers must have finished before the values are counted, so the threads are joined and
    // the children waited for first.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child killed by a signal has no exit code, which is why WIFEXITED is asked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(threadFailures, 0);
    auto db = SqliteDatabase::open(file);
    ASSERT_TRUE(db);
    DeviceRegistry registry(*db);
    auto dump = registry.dump(user, L"\\Shared");
    ASSERT_TRUE(dump);
    // Four processes and two threads with 150 values each make 900.
    EXPECT_EQ((*dump)[0].values.size(), static_cast<std::size_t>((writers + 2) * writesEach));
}

}  // namespace
}  // namespace cwx::device
