#pragma once
// The assembly: one Device opens a device root and wires every room into the platform
// ports the system is given (Platform). Programs and tools include this; no room does.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/core/DeviceLayout.h"
#include "device/core/DeviceProfile.h"
#include "platform/Platform.h"

namespace cwx::device {

class CallEventListener;
class ClockWatch;
class DeviceClock;
class DeviceEvents;
class DeviceRunAtTime;
class DeviceMessageLoop;
class DeviceWindowStation;
class DeviceFileSystem;
class DeviceLocks;
class DeviceLog;
class DeviceSystemLog;
class DeviceProcesses;
class DeviceProtection;
class DeviceRegistry;
class DeviceTelephony;
class DeviceUi;
class DeviceState;
class ProgramInstalls;
class SqliteDatabase;
class WindowTable;

// Whether the opening program records itself in the device's install table.
enum class SelfInstall { Register, Skip };

// The programs of ours that are installed on the device, by host binary name.
inline constexpr const char* knownPrograms[] = {"CWXTools", "CWXToolsShortCut"};

// One process's connection to the simulated phone: owns every device service and hands the
// system its ports. Not shared between threads.
class Device {
public:
    // Opens the device at root (made absolute against the working folder), setting it up with
    // the default profile on first use.
    // programName (e.g. "CWXTools.exe") names the program in the log and in moduleFileName.
    // With SelfInstall::Register the running binary is installed under that name, and the
    // known programs found beside it are installed when the device has none of that name yet.
    // nullptr when the device cannot be set up or opened; `why`, when given, then says which
    // file and which error, and what to do about a damaged device state.
    [[nodiscard]] static std::unique_ptr<Device> open(const std::filesystem::path& root, std::string programName,
                                                      SelfInstall install = SelfInstall::Register,
                                                      std::string* why = nullptr);
    // The same, with the device's window table opened already by this process (a look before
    // the open, openExistingWindowTable): the window station takes it over.
    [[nodiscard]] static std::unique_ptr<Device> open(const std::filesystem::path& root, std::string programName,
                                                      SelfInstall install, std::string* why,
                                                      std::unique_ptr<WindowTable> windows);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    [[nodiscard]] platform::Platform& platform() { return *platform_; }

    // The process ends right after the device is closed: the database connections are then left
    // for the process's end to close, after what they gathered is stored.
    void leaveConnectionsToProcessEnd();

    [[nodiscard]] const std::filesystem::path& root() const { return layout_.root; }
    [[nodiscard]] const DeviceLayout& layout() const { return layout_; }
    [[nodiscard]] const DeviceProfile& profile() const { return profile_; }
    [[nodiscard]] const std::string& programName() const { return programName_; }
    [[nodiscard]] SqliteDatabase& database() { return *database_; }
    [[nodiscard]] DeviceRegistry& registry() { return *registry_; }
    [[nodiscard]] DeviceFileSystem& files() { return *files_; }
    [[nodiscard]] DeviceClock& clock() { return *clock_; }
    [[nodiscard]] DeviceLog& log() { return *log_; }
    [[nodiscard]] DeviceState& state() { return *state_; }
    [[nodiscard]] DeviceProcesses& processes() { return *processes_; }
    [[nodiscard]] ProgramInstalls& installs() { return *installs_; }
    [[nodiscard]] DeviceProtection& protection() { return *protection_; }
    [[nodiscard]] DeviceEvents& events() { return *events_; }
    [[nodiscard]] DeviceWindowStation& station() { return *windows_; }
    [[nodiscard]] DeviceMessageLoop& loop() { return *loop_; }
    [[nodiscard]] DeviceRunAtTime& runAtTime() { return *runAtTime_; }
    [[nodiscard]] DeviceUi& ui() { return *ui_; }
    [[nodiscard]] DeviceLocks& locks() { return *locks_; }

    // Makes the device's time zone the named one (an IANA name such as "Europe/Berlin", found in
    // the host's zone database) in its profile and in this process, and tells the clock's
    // watchers. false, with the reason in `why`, when the zone is unknown or the profile cannot
    // be written.
    [[nodiscard]] bool changeTimeZone(const std::string& zone, std::string& why);

    // Installs the known programs found in the folder: those the device has not installed yet, or all.
    // Returns the device paths installed.
    enum class Reinstall { Missing, All };
    std::vector<std::wstring> installPrograms(const std::filesystem::path& folder, Reinstall which);

private:
    bool installProgram(std::wstring_view name, const std::filesystem::path& binary);
    // From the first line this process opens on, calls of the device reach its lines.
    void listenForCalls();
    // The clock's change notifications for a window (made at the first request).
    bool watchClock(platform::Hwnd window);
    // Takes up the time zone the profile file names now (a running process, after a change).
    void followProfileZone();

    Device(DeviceLayout layout, DeviceProfile profile, std::string programName);

    DeviceLayout layout_;
    DeviceProfile profile_;
    std::string programName_;
    std::unique_ptr<SqliteDatabase> database_;
    std::unique_ptr<DeviceRegistry> registry_;
    std::unique_ptr<DeviceState> state_;
    std::unique_ptr<DeviceClock> clock_;
    std::unique_ptr<DeviceLog> log_;
    std::unique_ptr<DeviceSystemLog> systemLog_;
    std::unique_ptr<DeviceFileSystem> files_;
    std::unique_ptr<ProgramInstalls> installs_;
    std::unique_ptr<DeviceProcesses> processes_;
    std::unique_ptr<DeviceProtection> protection_;
    std::unique_ptr<DeviceEvents> events_;
    std::unique_ptr<DeviceTelephony> telephony_;
    std::unique_ptr<platform::RadioInterface> radio_;
    std::unique_ptr<platform::SimManager> sim_;
    std::unique_ptr<platform::Bluetooth> bluetooth_;
    std::unique_ptr<platform::Audio> audio_;
    std::unique_ptr<platform::Display> display_;
    std::unique_ptr<platform::Power> power_;
    std::unique_ptr<platform::Keyboard> keyboard_;
    std::unique_ptr<platform::PhoneApp> phoneApp_;
    // The loop borrows the station: declared after it, destroyed before it.
    std::unique_ptr<DeviceWindowStation> windows_;
    std::unique_ptr<DeviceMessageLoop> loop_;
    // Made when the process first opens a line; uses the loop and the telephony service.
    std::unique_ptr<CallEventListener> callListener_;
    std::unique_ptr<platform::Calendar> calendar_;
    // Made when a window of the process first asks for the clock's changes.
    std::unique_ptr<ClockWatch> clockWatch_;
    std::unique_ptr<DeviceRunAtTime> runAtTime_;
    std::unique_ptr<DeviceUi> ui_;  // borrows the station and the loop
    std::unique_ptr<DeviceLocks> locks_;
    std::unique_ptr<platform::Platform> platform_;  // borrows all of the above
};

}  // namespace cwx::device
