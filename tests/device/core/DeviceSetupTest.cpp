/*
 * Checks the first setup of a device folder: the registry keys, notification classes, folders and
 * sound files that initDevice creates from a profile. Tests in the fixture call setUp with a
 * profile first and then look at the result through a registry on the new database or through
 * DeviceFileSystem. Running the setup again must leave a device alone unless Replace is asked for.
 * The last test starts it in several processes at once.
 */
#include "device/core/DeviceSetup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "TempFolder.h"
#include "device/core/DeviceFileSystem.h"
#include "device/core/DeviceLayout.h"
#include "device/core/DeviceRegistry.h"
#include "device/core/SqliteDatabase.h"

namespace cwx::device {
namespace {

using platform::RegistryRoot;
constexpr auto user = RegistryRoot::CurrentUser;
constexpr auto machine = RegistryRoot::LocalMachine;

// Checks the parts of a WAV header that a player relies on.
::testing::AssertionResult isPcmWave(const std::string& bytes) {
    // Reads four bytes, lowest first, by going from the last to the first. 40 1F 00 00 gives
    // 0x1F40, which is 8000. Neither reader checks its bounds, so the size test below has to come
    // before their first use.
    auto u32 = [&](std::size_t at) {
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return n;
    };
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8); };
    // The size is tested first and ends the condition for short files. The fixed offsets mean that
    // the data chunk must follow directly on a fmt chunk of 16 bytes. compare returns 0 for equal
    // text.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 8, "WAVEfmt ") || bytes.compare(36, 4, "data"))
        return ::testing::AssertionFailure() << "not a RIFF WAVE with fmt and data chunks";
    // The RIFF size leaves out the eight bytes of the tag and the size field itself.
    if (u32(4) != bytes.size() - 8)
        return ::testing::AssertionFailure() << "RIFF size " << u32(4) << " for " << bytes.size() << " bytes";
    // In order: format 1 for PCM, channels, samples per second and bits per sample.
    if (u16(20) != 1 || u16(22) != 1 || u32(24) != 8000 || u16(34) != 8)
        return ::testing::AssertionFailure() << "not PCM mono 8 kHz 8-bit";
    // Bytes after the sound data are allowed, but the data must not be empty or reach past the end
    // of the file.
    if (u32(40) == 0 || 44 + u32(40) > bytes.size())
        return ::testing::AssertionFailure() << "bad data size " << u32(40);
    return ::testing::AssertionSuccess();
}

class DeviceSetupTest : public ::testing::Test {
protected:
    // This is not the SetUp that the test framework calls by itself, so each test picks its
    // profile and calls it. Created is expected, so it works once per device folder.
    void setUp(const DeviceProfile& profile) {
        ASSERT_EQ(initDevice(root(), profile), SetupResult::Created);
        db = SqliteDatabase::open(DeviceLayout{root()}.database());
        ASSERT_TRUE(db);
        registry = std::make_unique<DeviceRegistry>(*db);
    }
    // A folder inside the temporary one. The fixture does not create it, which leaves that to
    // initDevice.
    std::filesystem::path root() const { return temp.path() / "device"; }
    test::TempFolder temp;
    // Declared before the registry, which uses this connection and so must be destroyed first.
    std::unique_ptr<SqliteDatabase> db;
    std::unique_ptr<DeviceRegistry> registry;
};

TEST_F(DeviceSetupTest, WritesTheKeysTheSystemWritesInto) {
    setUp(DeviceProfile::pocketPcPhone());
    struct Expected {
        RegistryRoot root;
        const wchar_t* key;
        std::vector<const wchar_t*> values;
    } expected[] = {
        {user, L"\\ControlPanel\\Volume", {L"Volume", L"Ringer", L"Mute"}},
        {user, L"\\ControlPanel\\Phone", {L"Vol", L"Ringer"}},
        {user, L"\\ControlPanel\\Sounds\\RingTone0", {L"Script", L"Sound"}},
        {user, L"\\ControlPanel\\SoundCategories\\Ring", {L"InitVol"}},
        {user, L"\\ControlPanel\\AutoPickUp", {L"Ring", L"AutoPickUp"}},
        {user, L"\\ControlPanel\\BackLight",
         {L"BrightNess", L"ACBrightNess", L"OnOffBatt", L"OnOffAC", L"BatteryTimeout", L"ACTimeout",
          L"BatteryTimeoutUnchecked", L"ACTimeoutUnchecked", L"BacklightOnTap", L"ACBacklightOnTap"}},
        {machine, L"\\System\\CurrentControlSet\\Control\\Power\\Timeouts", {L"BattSuspendTimeout", L"ACSuspendTimeout"}},
        {user, L"\\Software\\HTC\\BTProfile", {L"ON"}},
    };
    for (const auto& e : expected)
        for (const wchar_t* name : e.values)
            EXPECT_TRUE(registry->getValue(e.root, e.key, name))
                << std::string(e.key, e.key + std::wcslen(e.key)) << " " << std::string(name, name + std::wcslen(name));
    // The loop above only proves that the values exist. These two lines check one number and one
    // text for their type.
    EXPECT_TRUE(platform::asDword(*registry->getValue(user, L"\\ControlPanel\\Volume", L"Volume")));
    EXPECT_TRUE(platform::asText(*registry->getValue(user, L"\\ControlPanel\\Sounds\\RingTone0", L"Sound")));
    EXPECT_FALSE(registry->openKey(machine, L"SOFTWARE\\Widcomm\\BtConfig\\General")) << "no Widcomm stack by default";
}

TEST_F(DeviceSetupTest, DefaultNotificationClassesAreRealistic) {
    setUp(DeviceProfile::pocketPcPhone());
    auto key = registry->openKey(user, L"\\ControlPanel\\Notifications");
    ASSERT_TRUE(key);
    auto count = registry->subkeyCount(*key);
    ASSERT_TRUE(count);
    EXPECT_GE(*count, 8u);
    EXPECT_LE(*count, 12u);
    bool phoneSubkey = false, shortName = false;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto name = registry->subkeyName(*key, i);
        ASSERT_TRUE(name);
        std::wstring path = L"\\ControlPanel\\Notifications\\" + *name;
        auto display = registry->getValue(user, path, L"");
        // The display name is the unnamed value of the key. The test stops here if it is missing,
        // because its size is read further down.
        ASSERT_TRUE(display && platform::asText(*display)) << "every class has a display name";
        EXPECT_TRUE(platform::asDword(*registry->getValue(user, path, L"Options")));
        EXPECT_TRUE(platform::asDword(*registry->getValue(user, path, L"Duration")));
        EXPECT_TRUE(platform::asText(*registry->getValue(user, path, L"Wave")));
        // Both flags stay true once set, so a single matching class anywhere in the list is
        // enough.
        phoneSubkey = phoneSubkey || *name == L"Phone";
        shortName = shortName || platform::asText(*display)->size() <= 5;
    }
    EXPECT_TRUE(phoneSubkey);
    EXPECT_TRUE(shortName);
}

TEST_F(DeviceSetupTest, TestsChooseTheirOwnProfile) {
    DeviceProfile profile = DeviceProfile::pocketPcPhone();
    profile.widcommStack = true;
    profile.model = "WIZ 200";
    // One class only, so the subkey count below also proves that the default classes were not
    // added.
    profile.notificationClasses = {{"Only", "Only class", 0x40000001, 5, "alarm1"}};
    setUp(profile);
    // Having the stack means that the key exists. It starts with the value 0, while the default
    // profile has no such key at all.
    EXPECT_EQ(registry->getValue(machine, L"SOFTWARE\\Widcomm\\BtConfig\\General", L"StackMode"), platform::dwordValue(0));
    EXPECT_EQ(registry->getValue(user, L"\\System", L"ModelID"), platform::textValue(L"WIZ 200"));
    auto key = registry->openKey(user, L"\\ControlPanel\\Notifications");
    ASSERT_TRUE(key);
    EXPECT_EQ(registry->subkeyCount(*key), 1u);
    EXPECT_EQ(registry->getValue(user, L"\\ControlPanel\\Notifications\\Only", L"Options"), platform::dwordValue(0x40000001));
}

TEST_F(DeviceSetupTest, FileSystemHasSoundsAndFolders) {
    setUp(DeviceProfile::pocketPcPhone());
    DeviceLayout layout{root()};
    struct stat info {};
    ASSERT_EQ(::stat(layout.state().c_str(), &info), 0);
    // Only the owner may enter, read or change the state folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    DeviceFileSystem files(layout.files());
    // Only their existence matters here, so a listing that succeeds is enough, even an empty one.
    for (const wchar_t* folder : {L"\\Program Files\\CWXTools", L"\\My Documents"})
        EXPECT_TRUE(files.listDirectory(folder)) << std::string(folder, folder + std::wcslen(folder));
    // Folders are not searched in depth. Rings is skipped as an entry of Windows and then gets its
    // own round, with its own count of at least three sounds. Every file found in either folder
    // must be a valid wave file.
    for (const wchar_t* folder : {L"\\Windows", L"\\Windows\\Rings"}) {
        auto entries = files.listDirectory(folder);
        ASSERT_TRUE(entries);
        int waves = 0;
        for (const auto& entry : *entries) {
            if (entry.isDirectory)
                continue;
            auto bytes = files.readFile(std::wstring(folder) + L"\\" + entry.name);
            ASSERT_TRUE(bytes);
            EXPECT_TRUE(isPcmWave(*bytes)) << std::string(entry.name.begin(), entry.name.end());
            ++waves;
        }
        EXPECT_GE(waves, 3);
    }
}

TEST_F(DeviceSetupTest, KeepsAnExistingDeviceAndReplacesOnRequest) {
    setUp(DeviceProfile::pocketPcPhone());
    // Any value other than the default 0x99999999 would do. It shows later whether the setup
    // touched the device.
    ASSERT_TRUE(registry->setValue(user, L"\\ControlPanel\\Volume", L"Volume", platform::dwordValue(1)));
    // The registry is released before the connection it uses, and both before the setup runs again
    // on the same folder.
    registry.reset();
    db.reset();
    EXPECT_EQ(initDevice(root(), DeviceProfile::pocketPcPhone()), SetupResult::AlreadySetUp);
    {
        // Opened in a block of its own, so the connection is closed before the device is replaced.
        auto again = SqliteDatabase::open(DeviceLayout{root()}.database());
        EXPECT_EQ(DeviceRegistry(*again).getValue(user, L"\\ControlPanel\\Volume", L"Volume"), platform::dwordValue(1));
    }
    EXPECT_EQ(initDevice(root(), DeviceProfile::pocketPcPhone(), SetupMode::Replace), SetupResult::Created);
    auto fresh = SqliteDatabase::open(DeviceLayout{root()}.database());
    EXPECT_EQ(DeviceRegistry(*fresh).getValue(user, L"\\ControlPanel\\Volume", L"Volume"), platform::dwordValue(0x99999999));
}

// Three children race to set up the same folder. The parent opens no database before it forks, as
// a connection must not be carried into a child.
TEST(DeviceSetupRace, TwoProcessesStartingAtOnceShareOneDevice) {
    test::TempFolder temp;
    auto root = temp.path() / "device";
    std::vector<pid_t> children;
    for (int i = 0; i < 3; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Both Created and AlreadySetUp count as success, since a child that comes late finds the
        // device ready. _exit keeps the child from going on with the rest of the test.
        if (pid == 0)
            ::_exit(initDevice(root, DeviceProfile::pocketPcPhone()) == SetupResult::Failed ? 1 : 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(isDeviceSetUp(root));
    auto db = SqliteDatabase::open(DeviceLayout{root}.database());
    ASSERT_TRUE(db);
    DeviceRegistry registry(*db);
    auto key = registry.openKey(user, L"\\ControlPanel\\Notifications");
    ASSERT_TRUE(key);
    // The number of classes must match the profile exactly, so none were lost or added by the
    // race.
    EXPECT_EQ(registry.subkeyCount(*key), DeviceProfile::pocketPcPhone().notificationClasses.size()) << "set up once";
}

}  // namespace
}  // namespace cwx::device
