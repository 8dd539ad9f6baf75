#pragma once
// The process room: starting programs, the hand-off from a host shell, shortcut files and
// program installs (Processes). Uses only the core.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Processes.h"

namespace cwx::device {

class DeviceFileSystem;
class DeviceLog;
class DeviceState;
class ProgramInstalls;

// Programs of the device. An installed program's device path (see ProgramInstalls) runs its
// host binary; an executable regular file under fs/ runs too; nothing else runs. The program
// file is opened once, checked, and that very file is started (a path changed in between does
// not change what runs). Started programs are detached and not waited for; they run in the
// device's file-system root (fs/) with an environment of their own: CWX_DEVICE, PATH, LANG and
// the device's TZ, nothing of the starter's. Every attempt is logged: "process.start" with
// path, commandLine and result "started" or "not run"; "shell.execute" with file, target and result.
class DeviceProcesses final : public platform::Processes {
public:
    // Borrows its collaborators for its lifetime.
    DeviceProcesses(std::wstring programName, std::filesystem::path deviceRoot, DeviceFileSystem& files,
                    ProgramInstalls& installs, DeviceLog& log,
                    DeviceState& state);

    // The install folder + "\" + the program name.
    [[nodiscard]] std::wstring moduleFileName() override;
    // The command line is split on blanks into the program's arguments.
    [[nodiscard]] bool createProcess(std::wstring_view applicationPath, std::wstring_view commandLine) override;
    // createProcess giving the started process's id (nullopt when it did not start), for a
    // caller of the device that waits for the program.
    [[nodiscard]] std::optional<pid_t> startProcess(std::wstring_view applicationPath, std::wstring_view commandLine);
    // A ".lnk" file starts its target with the shortcut's arguments; a program starts itself.
    [[nodiscard]] bool shellExecute(std::wstring_view file) override;

private:
    // An open descriptor of the program file a device path runs; -1 for none. The caller closes it.
    [[nodiscard]] int openRunnable(std::wstring_view applicationPath);
    [[nodiscard]] std::vector<std::string> programEnvironment() const;

    std::wstring programName_;
    std::filesystem::path deviceRoot_;
    DeviceFileSystem& files_;
    ProgramInstalls& installs_;
    DeviceLog& log_;
    DeviceState& state_;
};

}  // namespace cwx::device
