/*
 * Opens a device folder and builds the services of one process on it, then bundles them into the
 * Platform that programs use. open() sets up a new folder, reads the profile and database, and
 * creates the services in dependency order, since later ones hold references to earlier ones. Two
 * parts are made on demand through callbacks: the call listener when telephony asks for it, and
 * the clock watch at the first request for a window. The profile file is the shared source of the
 * time zone, which running processes read again after a change.
 */
#include "device/assembly/Device.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "device/phone/CallEvents.h"
#include "device/core/DeviceClock.h"
#include "device/station/ClockWatch.h"
#include "device/station/DeviceEvents.h"
#include "device/core/DeviceFileSystem.h"
#include "device/core/DeviceLocks.h"
#include "device/core/DeviceLog.h"
#include "device/core/DeviceSystemLog.h"
#include "device/process/DeviceProcesses.h"
#include "device/core/DeviceProtection.h"
#include "device/core/DeviceRegistry.h"
#include "device/core/DeviceSetup.h"
#include "device/core/DeviceText.h"
#include "device/sound/DeviceAudio.h"
#include "device/calendar/DeviceCalendar.h"
#include "device/phone/DeviceBluetooth.h"
#include "device/screen/DeviceDisplay.h"
#include "device/screen/DeviceKeyboard.h"
#include "device/station/DeviceMessageLoop.h"
#include "device/phone/DevicePhoneApp.h"
#include "device/screen/DevicePower.h"
#include "device/phone/DeviceRadio.h"
#include "device/calendar/DeviceRunAtTime.h"
#include "device/screen/DeviceUi.h"
#include "device/phone/DeviceSim.h"
#include "device/phone/DeviceTelephony.h"
#include "device/station/DeviceWindowStation.h"
#include "device/process/ProgramInstalls.h"
#include "device/core/SqliteDatabase.h"
#include "device/core/SqliteDeviceState.h"

namespace cwx::device {

namespace fs = std::filesystem;

namespace {

// Uses the Linux link to the running executable. On failure the path is empty and nothing is
// thrown; open() then skips the installation.
fs::path selfBinary() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error);
}

}  // namespace

// Takes only the plain values. The service pointers are empty until open() fills them, so the
// accessors must not be used before that.
Device::Device(DeviceLayout layout, DeviceProfile profile, std::string programName)
    : layout_(std::move(layout)), profile_(std::move(profile)), programName_(std::move(programName)) {}

// Defined here because the header only forward-declares the service types, and unique_ptr needs
// them complete to delete them. Members go in reverse order of declaration, borrowers before what
// they borrow.
Device::~Device() = default;

// Two connections are concerned, the device database and the window table; both exist once open()
// has succeeded.
void Device::leaveConnectionsToProcessEnd() {
    database_->leaveOpenAtEnd();
    windows_->leaveTableOpenAtEnd();
}

std::unique_ptr<Device> Device::open(const fs::path& root, std::string programName, SelfInstall install,
                                     std::string* why) {
    return open(root, std::move(programName), install, why, nullptr);
}

std::unique_ptr<Device> Device::open(const fs::path& givenRoot, std::string programName, SelfInstall install,
                                     std::string* why, std::unique_ptr<WindowTable> windows) {
    std::string error;
    // Returns a null Device, so that a failing step can report and leave in one statement. A
    // caller that passed no `why` gets just the null.
    auto fail = [&](const std::string& text) -> std::unique_ptr<Device> {
        if (why)
            *why = text;
        return nullptr;
    };
    if (givenRoot.empty())
        return fail("no device folder");
    // Programs the device starts run in its fs/ folder and are handed this root: taken relative,
    // it would name another device there.
    const fs::path root = absoluteDeviceRoot(givenRoot);
    // A device in use is set up already: its default profile (with a freshly salted SIM PIN hash)
    // is only made for one that is not.
    if (!isDeviceSetUp(root) &&
        initDevice(root, DeviceProfile::pocketPcPhone(), SetupMode::KeepExisting, &error) == SetupResult::Failed)
        return fail("the device cannot be set up: " + error);
    DeviceLayout layout{root};
    // A device that was set up keeps its state in these files: one that is gone or unreadable
    // is a damaged device, never a new one.
    auto damaged = [&] {
        // Reads `error` when it is called, not when it is defined, so the text comes from the step
        // that has just failed.
        return fail("the device state is damaged: " + error +
                    "; `cwxdevice init --repair` sets up afresh what is damaged and keeps the rest of the device "
                    "state and the phone's files (fs/)");
    };
    auto profile = readProfileFile(layout.profile(), &error);
    if (!profile)
        return damaged();
    auto database = SqliteDatabase::open(layout.database(), SqliteDatabase::Presence::MustExist, &error);
    if (!database)
        return damaged();

    // The device's local time follows its profile's time zone (an IANA name such as
    // "Europe/Berlin"); programs the device starts inherit it.
    if (!profile->timeZone.empty()) {
        ::setenv("TZ", profile->timeZone.c_str(), 1);
        ::tzset();
    }
    // The constructor is private, which make_unique could not reach. The object stays at this heap
    // address when the pointer is returned, so callbacks may capture `d` by reference.
    std::unique_ptr<Device> device(new Device(layout, std::move(*profile), std::move(programName)));
    Device& d = *device;
    d.database_ = std::move(database);
    d.registry_ = std::make_unique<DeviceRegistry>(*d.database_);
    d.state_ = std::make_unique<SqliteDeviceState>(*d.database_);
    d.clock_ = std::make_unique<DeviceClock>(*d.state_, layout.clockMark());
    // The handler can be set before the loop and the windows exist, because watchClock answers
    // false until they do.
    d.clock_->onChangeRequests([&d](platform::Hwnd window) { return d.watchClock(window); });
    // The log stamps its lines with device time through a plain clock pointer. That holds because
    // clock_ is declared before log_ and so is destroyed after it.
    d.log_ = std::make_unique<DeviceLog>(layout.log(), d.programName_,
                                         [clock = d.clock_.get()] { return formatLocalTime(clock->now()); });
    d.systemLog_ = std::make_unique<DeviceSystemLog>(*d.log_);
    d.files_ = std::make_unique<DeviceFileSystem>(layout.files());
    d.installs_ = std::make_unique<ProgramInstalls>(*d.database_);
    d.processes_ = std::make_unique<DeviceProcesses>(fromUtf8(d.programName_), layout.root, *d.files_, *d.installs_, *d.log_,
                                                     *d.state_);
    d.protection_ = std::make_unique<DeviceProtection>(layout.protectionKey());
    d.events_ = std::make_unique<DeviceEvents>(*d.log_);
    // The callback lets telephony start the call listener later; the loop which the listener needs
    // is not made yet at this point.
    d.telephony_ = std::make_unique<DeviceTelephony>(d.profile_, *d.state_, *d.log_, [&d] { d.listenForCalls(); });
    d.radio_ = std::make_unique<DeviceRadio>(d.profile_, *d.state_, *d.log_);
    d.sim_ = std::make_unique<DeviceSim>(d.profile_, *d.state_, *d.log_);
    d.bluetooth_ = std::make_unique<DeviceBluetooth>(*d.state_, *d.log_);
    d.audio_ = std::make_unique<DeviceAudio>(
        *d.state_, *d.log_, *d.registry_,
        [files = d.files_.get()](std::wstring_view devicePath) { return files->hostPath(devicePath); }, SoundOutput::Host);
    d.display_ = std::make_unique<DeviceDisplay>(d.profile_, *d.state_, *d.log_);
    d.power_ = std::make_unique<DevicePower>(*d.state_, *d.log_);
    d.keyboard_ = std::make_unique<DeviceKeyboard>(*d.log_);
    d.phoneApp_ = std::make_unique<DevicePhoneApp>(*d.state_, *d.log_);
    // Separates a window table that failed to open from other station failures. Only the first,
    // and only when the file check fails too, is reported as damage; a table that is merely busy
    // gets the message further down.
    bool tableFailed = false;
    auto station = DeviceWindowStation::open(layout.state(), d.log_.get(), std::move(windows), &error, &tableFailed);
    // A table that cannot be opened is damaged when SQLite's check says so (not merely busy).
    if (!station && tableFailed && !isWholeDatabaseFile(layout.windowTable()))
        return damaged();
    if (!station)
        return fail("the window station cannot be opened: " + error);
    // The loop refers to the station object itself. Moving the unique_ptr into windows_ on the
    // next line does not move that object, so the reference stays good.
    d.loop_ = std::make_unique<DeviceMessageLoop>(*station);
    d.windows_ = std::move(station);
    d.calendar_ = std::make_unique<DeviceCalendar>(layout.calendar(), *d.loop_, *d.windows_, d.log_.get());
    d.runAtTime_ = std::make_unique<DeviceRunAtTime>(*d.state_, *d.log_);
    d.ui_ = std::make_unique<DeviceUi>(
        *d.windows_, *d.loop_, *d.files_,
        ScreenMetrics{d.profile_.screenWidth, d.profile_.screenHeight, d.profile_.screenDpi}, layout.state() / "screens");
    d.ui_->reportPlacesTo(d.windows_.get());
    d.locks_ = std::make_unique<DeviceLocks>(layout.locks());
    // Comes last because it dereferences every service pointer. The services are given by
    // position, so their order must match the declaration of Platform.
    d.platform_ = std::make_unique<platform::Platform>(platform::Platform{
        *d.clock_, *d.files_, *d.registry_, *d.processes_, *d.protection_, *d.telephony_, *d.radio_, *d.sim_,
        *d.bluetooth_, *d.audio_, *d.display_, *d.power_, *d.keyboard_, *d.phoneApp_, *d.events_, *d.windows_,
        *d.loop_, *d.calendar_, *d.runAtTime_, *d.ui_, *d.locks_, *d.systemLog_});

    // Runs once everything is wired, as installing uses the install table and the file system. The
    // program records itself first; the search beside it then skips that name as already present.
    // A failed installation does not fail the open.
    if (install == SelfInstall::Register) {
        fs::path self = selfBinary();
        if (!self.empty()) {
            d.installProgram(fromUtf8(d.programName_), self);
            d.installPrograms(self.parent_path(), Reinstall::Missing);
        }
    }
    return device;
}

// Does nothing once a listener exists, or while there is no loop to deliver events on. The
// callback keeps a plain telephony pointer, which outlives the listener because telephony_ is
// declared earlier.
void Device::listenForCalls() {
    if (callListener_ || !loop_)
        return;
    callListener_ = CallEventListener::open(layout_.calls(), *loop_, [telephony = telephony_.get()](const CallEvent& event) {
        telephony->deliverCallEvent(event);
    });
}

// One ClockWatch serves all windows of the process: the first request creates it, later ones just
// add their window. Its callback takes up a changed time zone in this process.
bool Device::watchClock(platform::Hwnd window) {
    if (!loop_ || !windows_)
        return false;
    if (!clockWatch_)
        clockWatch_ = std::make_unique<ClockWatch>(layout_.clockMark(), *loop_, *windows_, [this] { followProfileZone(); });
    return clockWatch_->add(window);
}

bool Device::changeTimeZone(const std::string& zone, std::string& why) {
    const fs::path name(zone);
    std::error_code error;
    // The name must stay below the zone folder: an absolute path or one with a \"..\" part is
    // refused. \"Europe/Berlin\" passes, while \"Europe\" alone fails the next test because it is
    // a folder, not a regular file.
    const bool plain = !zone.empty() && name.is_relative() &&
                       std::none_of(name.begin(), name.end(), [](const fs::path& part) { return part == ".."; });
    if (!plain || !fs::is_regular_file(fs::path("/usr/share/zoneinfo") / name, error)) {
        why = "\"" + zone + "\" is not a time zone of the zone database";
        return false;
    }
    // Starts from the file and not from profile_, so other settings changed there since this
    // process opened are kept when it is written back.
    auto profile = readProfileFile(layout_.profile(), &why);
    if (!profile)
        return false;
    profile->timeZone = zone;
    if (!writeProfileFile(layout_.profile(), *profile)) {
        why = "cannot write " + layout_.profile().string();
        return false;
    }
    // The order matters: followProfileZone reads the file just written, and the change is marked
    // only after this process has the new zone.
    followProfileZone();
    clock_->markChange();
    return true;
}

// Takes over the zone alone; other profile changes are left until the next open. An unreadable
// profile keeps the current zone. An empty zone removes TZ, which returns the process to the
// host's default, and tzset makes the C library notice either change.
void Device::followProfileZone() {
    auto profile = readProfileFile(layout_.profile());
    if (!profile || profile->timeZone == profile_.timeZone)
        return;
    profile_.timeZone = profile->timeZone;
    if (profile_.timeZone.empty())
        ::unsetenv("TZ");
    else
        ::setenv("TZ", profile_.timeZone.c_str(), 1);
    ::tzset();
}

// Programs absent from the folder are passed over without an error. With Reinstall::All the result
// also lists programs that were recorded before; with Missing it holds just the new ones.
std::vector<std::wstring> Device::installPrograms(const fs::path& folder, Reinstall which) {
    std::vector<std::wstring> installed;
    for (const char* program : knownPrograms) {
        std::error_code error;
        fs::path binary = folder / program;
        if (!fs::is_regular_file(binary, error))
            continue;
        // The host binary has no extension but the device name does: CWXTools is installed as
        // CWXTools.exe.
        std::wstring name = fromUtf8(program) + L".exe";
        std::wstring devicePath = installedProgramPath(name);
        if (which == Reinstall::Missing && installs_->hostBinary(devicePath))
            continue;
        if (installProgram(name, binary))
            installed.push_back(devicePath);
    }
    return installed;
}

// Fails only when the install record cannot be written. A record that names a different host
// binary is replaced, so a program started from a new place takes over its name.
bool Device::installProgram(std::wstring_view name, const fs::path& binary) {
    std::wstring devicePath = installedProgramPath(name);
    // A start of an installed program usually finds itself recorded: nothing to write then.
    if (installs_->hostBinary(devicePath) != binary && !installs_->install(name, binary))
        return false;
    // The program shows in the device's install folder too, as the phone's file browser sees it.
    if (!files_->readContent(devicePath)) {
        // The file is there to be seen in listings, so a failed write is ignored and the
        // installation still counts. Existing content is never overwritten.
        [[maybe_unused]] bool shown = files_->writeFile(devicePath, "Calmwise program\n");
    }
    return true;
}

}  // namespace cwx::device
