/*
 * Creates, replaces or repairs a phone's folder on the host: its registry database, its files and
 * its profile. initDevice makes the state folder, takes a lock that holds until it returns, and
 * then does the work its SetupMode asks for, using the helpers above it. The profile is written
 * last, and isDeviceSetUp tests for exactly that file, so a first setup that stops halfway does
 * not count as done and the next call starts over.
 */
#include "device/core/DeviceSetup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "device/core/DeviceFileSystem.h"
#include "device/core/DeviceLayout.h"
#include "device/core/DeviceRegistry.h"
#include "device/core/DeviceText.h"
#include "device/core/HostFile.h"
#include "device/core/SqliteDatabase.h"
#include "device/core/WaveTone.h"

namespace cwx::device {

namespace fs = std::filesystem;
using platform::RegistryRoot;
using platform::RegistryValue;

namespace {

// Holds an exclusive lock on a file for its lifetime.
class FileLock {
public:
    // Creates the lock file if needed and waits until no other process holds the lock. O_CLOEXEC
    // matters because a flock lock lasts until every copy of the descriptor is closed, so a
    // program started meanwhile could otherwise keep it.
    explicit FileLock(const fs::path& file) : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            // Makes a failed lock look like a failed open, so held() needs a single test.
            fd_ = -1;
        }
    }
    // Closing the descriptor releases the lock; the file itself stays for the next process to
    // lock.
    ~FileLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor twice and drop the lock early.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    [[nodiscard]] bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

// Writes a neighbouring file and renames it over the target, so a reader finds the old or the new
// text but never half of one. The temporary file is in the same folder because a rename does not
// work across file systems.
bool writeFileAtomically(const fs::path& file, const std::string& text) {
    fs::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushed by hand because the destructor would swallow a write error. It also fails when
        // the file could not be opened. The block closes the stream before the rename.
        if (!out.flush())
            return false;
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    return !error;
}

// Empties the folder but not the entry equal to keep. The paths are compared as written, so keep
// must be built from the same folder path.
void clearFolder(const fs::path& folder, const fs::path& keep) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path() != keep)
            fs::remove_all(entry.path(), error);
}

struct Sound {
    const wchar_t* name;
    double pitch;
};

constexpr Sound systemSounds[] = {
    {L"Alarm1.wav", 880}, {L"Reminder.wav", 660}, {L"Notify.wav", 990},  {L"SMS.wav", 1200},
    {L"Infbeg.wav", 523}, {L"Infend.wav", 392},   {L"Critical.wav", 1400}, {L"Ring.wav", 740},
};
// writeRegistry selects Classic.wav as the ring tone and names \Windows\Rings as the tone
// directory, so those names must stay in step with this table.
constexpr Sound ringTones[] = {
    {L"Classic.wav", 587}, {L"Chime.wav", 784}, {L"Pulse.wav", 440}, {L"Bells.wav", 1047}, {L"Melody.wav", 698},
};

bool writeFiles(DeviceFileSystem& files) {
    // Each call stands before "&& ok", so the remaining steps still run after a failure and the
    // result remembers it.
    bool ok = true;
    // Parents come before their children. A folder that cannot be created but can be listed
    // already exists, which is fine when setup runs again.
    for (const wchar_t* folder : {L"\\Windows", L"\\Windows\\Rings", L"\\Program Files", L"\\Program Files\\CWXTools",
                                  L"\\My Documents"})
        ok = (files.createDirectory(folder) || files.listDirectory(folder).has_value()) && ok;
    for (const auto& sound : systemSounds)
        ok = files.writeFile(std::wstring(L"\\Windows\\") + sound.name, makeToneWave(sound.pitch, std::chrono::milliseconds(200))) && ok;
    for (const auto& tone : ringTones)
        ok = files.writeFile(std::wstring(L"\\Windows\\Rings\\") + tone.name, makeToneWave(tone.pitch, std::chrono::milliseconds(200))) && ok;
    return ok;
}

// The keys and values the system reads and writes, with the values a phone comes with.
bool writeRegistry(DeviceRegistry& registry, const DeviceProfile& profile) {
    // The lambdas below clear this on a failure and carry on. A key has to be created before its
    // values, because setValue fails for a missing key.
    bool ok = true;
    auto key = [&](RegistryRoot root, std::wstring_view path) { ok = registry.createKey(root, path) && ok; };
    auto dword = [&](RegistryRoot root, std::wstring_view path, std::wstring_view name, std::uint32_t number) {
        ok = registry.setValue(root, path, name, platform::dwordValue(number)) && ok;
    };
    auto text = [&](RegistryRoot root, std::wstring_view path, std::wstring_view name, std::wstring_view value) {
        ok = registry.setValue(root, path, name, platform::textValue(value)) && ok;
    };
    constexpr auto user = RegistryRoot::CurrentUser;
    constexpr auto machine = RegistryRoot::LocalMachine;

    key(user, L"\\System");
    text(user, L"\\System", L"ModelID", fromUtf8(profile.model));

    key(user, L"\\ControlPanel\\Volume");
    // Step 3 of 5 on both halves (3 times 0x3333 is 0x9999); the ringer below is at step 4. The
    // mask 7 switches on the three classes the report names.
    dword(user, L"\\ControlPanel\\Volume", L"Volume", 0x99999999);
    dword(user, L"\\ControlPanel\\Volume", L"Ringer", 0xCCCCCCCC);
    dword(user, L"\\ControlPanel\\Volume", L"Mute", 7);

    key(user, L"\\ControlPanel\\Phone");
    // The in-call levels use the 16-bit scale, so this is also step 3 of 5.
    dword(user, L"\\ControlPanel\\Phone", L"Vol", 0x9999);
    dword(user, L"\\ControlPanel\\Phone", L"Ringer", 0x9999);

    key(user, L"\\ControlPanel\\Sounds\\RingTone0");
    text(user, L"\\ControlPanel\\Sounds\\RingTone0", L"Script", L"apw3r");
    text(user, L"\\ControlPanel\\Sounds\\RingTone0", L"Sound", L"Classic.wav");

    key(user, L"\\ControlPanel\\SoundCategories\\Ring");
    dword(user, L"\\ControlPanel\\SoundCategories\\Ring", L"InitVol", 4);
    text(user, L"\\ControlPanel\\SoundCategories\\Ring", L"Directory", L"\\Windows\\Rings\\*.*");

    key(user, L"\\ControlPanel\\AutoPickUp");
    // The ring count is stored even though automatic answer is off, so switching it on has a count
    // to work with.
    dword(user, L"\\ControlPanel\\AutoPickUp", L"Ring", 3);
    dword(user, L"\\ControlPanel\\AutoPickUp", L"AutoPickUp", 0);

    constexpr std::wstring_view backLight = L"\\ControlPanel\\BackLight";
    key(user, backLight);
    dword(user, backLight, L"BrightNess", 5);
    dword(user, backLight, L"ACBrightNess", 8);
    dword(user, backLight, L"OnOffBatt", 1);
    dword(user, backLight, L"OnOffAC", 1);
    dword(user, backLight, L"BatteryTimeout", 30);
    dword(user, backLight, L"ACTimeout", 60);
    dword(user, backLight, L"BatteryTimeoutUnchecked", 0);
    dword(user, backLight, L"ACTimeoutUnchecked", 0);
    dword(user, backLight, L"BacklightOnTap", 1);
    dword(user, backLight, L"ACBacklightOnTap", 1);

    constexpr std::wstring_view timeouts = L"\\System\\CurrentControlSet\\Control\\Power\\Timeouts";
    key(machine, timeouts);
    dword(machine, timeouts, L"BattSuspendTimeout", 180);
    dword(machine, timeouts, L"ACSuspendTimeout", 0);

    key(user, L"\\Software\\HTC\\BTProfile");
    // The key is created with the headset off; without the key the report would say "absent"
    // instead.
    dword(user, L"\\Software\\HTC\\BTProfile", L"ON", 0);

    constexpr std::wstring_view notifications = L"\\ControlPanel\\Notifications";
    key(user, notifications);
    // Subkeys are enumerated in creation order, so the profile's order is the order in which the
    // system meets the classes. If two entries share a subkey, the values of the later one win.
    for (const auto& n : profile.notificationClasses) {
        std::wstring path = std::wstring(notifications) + L"\\" + fromUtf8(n.subkey);
        key(user, path);
        text(user, path, L"", fromUtf8(n.displayName));
        dword(user, path, L"Options", n.options);
        dword(user, path, L"Duration", n.duration);
        text(user, path, L"Wave", fromUtf8(n.wave));
    }

    // The key's presence is itself information: the report shows "absent" without it and "off"
    // with the 0 written here.
    if (profile.widcommStack) {
        key(machine, L"SOFTWARE\\Widcomm\\BtConfig\\General");
        dword(machine, L"SOFTWARE\\Widcomm\\BtConfig\\General", L"StackMode", 0);
    }
    return ok;
}

// Moves a damaged database aside with its write-ahead files, replacing an earlier damaged copy.
SetAsideFile moveDatabaseAside(const fs::path& file, std::string damage) {
    fs::path aside = file;
    aside += ".damaged";
    // The write-ahead files must go along, or they would lie beside the new database created under
    // the old name.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path from = file;
        from += suffix;
        fs::path to = aside;
        to += suffix;
        std::error_code error;
        // Removed even when there is nothing new to move, so that a write-ahead file from an
        // earlier damaged copy does not end up beside this one.
        fs::remove(to, error);
        fs::rename(from, to, error);
    }
    return {file, aside, std::move(damage)};
}

// Whether the registry database is whole: it opens as the registry and SQLite's check finds
// nothing wrong. `damage` says what is wrong otherwise.
bool registryWhole(const fs::path& file, std::string& damage) {
    // MustExist keeps the check from creating an empty database that would then look whole. The
    // opened database is a temporary and is gone before the second check.
    if (!SqliteDatabase::open(file, SqliteDatabase::Presence::MustExist, &damage))
        return false;
    return isWholeDatabaseFile(file, &damage);
}

// Whether the window table can be kept: missing (it is made on the next open) or whole.
bool windowTableWhole(const fs::path& file, std::string& damage) {
    std::error_code error;
    // Only a definite "not there" counts as missing; if the lookup itself fails, the full check
    // decides.
    if (!fs::exists(file, error) && !error)
        return true;
    return isWholeDatabaseFile(file, &damage);
}

}  // namespace

// Both failures return nullopt, but why tells an unreadable file from one that does not parse. On
// success why is left untouched.
std::optional<DeviceProfile> readProfileFile(const fs::path& file, std::string* why) {
    std::string text;
    if (!readHostFile(file, text)) {
        if (why)
            *why = file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::string detail;
    auto profile = parseProfile(text, &detail);
    if (!profile && why)
        *why = file.string() + ": not a device profile: " + detail;
    return profile;
}

bool writeProfileFile(const fs::path& file, const DeviceProfile& profile) {
    return writeFileAtomically(file, formatProfile(profile));
}

// A path that cannot be examined counts as not set up instead of throwing.
bool isDeviceSetUp(const fs::path& root) {
    std::error_code error;
    return fs::is_regular_file(DeviceLayout{root}.profile(), error);
}

SetupResult initDevice(const fs::path& root, const DeviceProfile& profile, SetupMode mode, std::string* why,
                       std::vector<SetAsideFile>* setAside) {
    DeviceLayout layout{root};
    auto fail = [&](const fs::path& file, const std::string& error) {
        if (why)
            *why = file.string() + ": " + error;
        return SetupResult::Failed;
    };
    // A quick check before anything is created or locked, for the usual case of an existing
    // device.
    if (mode == SetupMode::KeepExisting && isDeviceSetUp(root))
        return SetupResult::AlreadySetUp;
    std::error_code error;
    // Has to come before the lock, whose file lies in this folder. An existing folder is no error.
    fs::create_directories(layout.state(), error);
    if (error)
        return fail(layout.state(), error.message());
    // Applied to an existing folder as well, so access is limited to the owner whatever the umask
    // was.
    if (::chmod(layout.state().c_str(), 0700) != 0)
        return fail(layout.state(), std::strerror(errno));
    FileLock lock(layout.setupLock());
    if (!lock.held())
        return fail(layout.setupLock(), std::strerror(errno));
    // Another process may have finished setting up while this one waited for the lock.
    if (mode == SetupMode::KeepExisting && isDeviceSetUp(root))
        return SetupResult::AlreadySetUp;
    if (mode == SetupMode::Replace) {
        // The lock file must survive: were it deleted, another process could create and lock a new
        // one while this process still holds the old.
        clearFolder(layout.state(), layout.setupLock());
        fs::remove_all(layout.files(), error);
    }
    // A repair sets up again only what is damaged: a whole registry keeps the user's values.
    bool keepRegistry = false;
    if (mode == SetupMode::Repair) {
        std::vector<SetAsideFile> moved;
        std::string damage;
        keepRegistry = registryWhole(layout.database(), damage);
        if (!keepRegistry)
            moved.push_back(moveDatabaseAside(layout.database(), damage));
        // Cleared so that the window table is not reported with the registry's damage text.
        damage.clear();
        // Only moved away here; a missing window table is made on its next open.
        if (!windowTableWhole(layout.windowTable(), damage))
            moved.push_back(moveDatabaseAside(layout.windowTable(), damage));
        // Replaces the caller's list, also with an empty one when nothing was damaged; the other
        // modes leave it alone.
        if (setAside)
            *setAside = std::move(moved);
    }
    fs::create_directories(layout.files(), error);
    if (error)
        return fail(layout.files(), error.message());

    std::string dbError;
    // Opens a kept registry or creates a new one where the old was missing, cleared or moved
    // aside.
    auto db = SqliteDatabase::open(layout.database(), SqliteDatabase::Presence::CreateWhenMissing, &dbError);
    if (!db) {
        if (why)
            *why = dbError;
        return SetupResult::Failed;
    }
    DeviceRegistry registry(*db);
    // In KeepExisting mode this also runs over what an unfinished setup left, writing the starting
    // values again.
    if (!keepRegistry && !writeRegistry(registry, profile))
        return fail(layout.database(), "the registry cannot be written");
    // A repair leaves the phone's files as they are.
    if (mode != SetupMode::Repair) {
        DeviceFileSystem files(layout.files());
        if (!writeFiles(files))
            return fail(layout.files(), "the phone's files cannot be written");
    }
    // A repair keeps a profile that still parses; the one passed in is used only if it does not.
    bool keepProfile = mode == SetupMode::Repair && readProfileFile(layout.profile()).has_value();
    if (!keepProfile && !writeFileAtomically(layout.profile(), formatProfile(profile)))
        return fail(layout.profile(), "cannot be written");
    // A completed repair returns this too, so callers learn what was replaced from setAside.
    return SetupResult::Created;
}

}  // namespace cwx::device
