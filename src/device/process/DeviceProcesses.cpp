/*
 * Turns device paths into running host processes. createProcess and the shell path both end in
 * startProcess, which takes a checked descriptor from openRunnable, hands it to spawnDetached,
 * then logs the attempt and, on success, records the path in the device state. The descriptor is
 * passed on instead of a host path, so the file that was checked is the file that runs. Failure
 * travels up as -1, nullopt or false.
 */
#include "device/process/DeviceProcesses.h"

#include "device/core/DeviceState.h"
#include "device/core/StandInState.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "device/process/DetachedSpawn.h"
#include "device/core/DeviceFileSystem.h"
#include "device/core/DeviceLog.h"
#include "device/core/DeviceText.h"
#include "device/process/ProgramInstalls.h"
#include "device/process/ShortcutFile.h"

namespace cwx::device {

namespace {

// A run of blanks counts as one separator, so no empty argument comes out. Quotes have no meaning
// here: a "b c" gives the three words a, "b and c".
std::vector<std::string> splitOnBlanks(std::wstring_view commandLine) {
    std::vector<std::string> words;
    std::wstring word;
    for (wchar_t ch : commandLine) {
        if (ch != L' ' && ch != L'\t') {
            word += ch;
        } else if (!word.empty()) {
            words.push_back(toUtf8(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(toUtf8(word));
    return words;
}

// Whether a canonical path lies in a folder (or is it).
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    // Compares whole path components, so /x/fs2 does not count as inside /x/fs. The folder must
    // have no trailing slash, which would add an empty last component that no file's path matches.
    auto [folderEnd, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end();
}

// The length test comes first because size() - 4 would wrap around on a shorter path.
bool endsWithLnk(std::wstring_view path) {
    return path.size() >= 4 && asciiLower(path.substr(path.size() - 4)) == L".lnk";
}

}  // namespace

DeviceProcesses::DeviceProcesses(std::wstring programName, std::filesystem::path deviceRoot, DeviceFileSystem& files,
                                 ProgramInstalls& installs, DeviceLog& log, DeviceState& state)
    : programName_(std::move(programName)), deviceRoot_(std::move(deviceRoot)), files_(files), installs_(installs),
      log_(log), state_(state) {}

std::wstring DeviceProcesses::moduleFileName() { return installedProgramPath(programName_); }

int DeviceProcesses::openRunnable(std::wstring_view applicationPath) {
    // An installed program wins over a file of the same path under fs/.
    auto installed = installs_.hostBinary(applicationPath);
    auto host = installed ? installed : files_.hostPath(applicationPath);
    if (!host)
        return -1;
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; fstat then rejects it as
    // not regular.
    int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    bool runnable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0;
    // A file of the device must be inside fs/ as opened, not only as its path read when looked up.
    if (runnable && !installed) {
        std::error_code error;
        // The kernel's link names the opened file with symbolic links resolved, so a link under
        // fs/ that leads outside is refused. An installed binary skips this test, since it may lie
        // anywhere on the host.
        auto opened = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
        runnable = !error && isInside(opened, files_.root());
    }
    if (!runnable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::vector<std::string> DeviceProcesses::programEnvironment() const {
    std::vector<std::string> environment{"CWX_DEVICE=" + deviceRoot_.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    // An unset or empty TZ is left out rather than passed on empty.
    if (const char* zone = std::getenv("TZ"); zone && *zone)
        environment.push_back(std::string("TZ=") + zone);
    return environment;
}

bool DeviceProcesses::createProcess(std::wstring_view applicationPath, std::wstring_view commandLine) {
    return startProcess(applicationPath, commandLine).has_value();
}

std::optional<pid_t> DeviceProcesses::startProcess(std::wstring_view applicationPath, std::wstring_view commandLine) {
    int program = openRunnable(applicationPath);
    std::optional<pid_t> started;
    if (program >= 0) {
        SpawnPlace place{files_.root(), programEnvironment()};
        // The program sees its device path as argv[0]; the command line holds only what follows
        // it.
        started = spawnDetached(program, toUtf8(applicationPath), splitOnBlanks(commandLine), place);
        ::close(program);
    }
    log_.append("process.start", {{"path", toUtf8(applicationPath)},
                                  {"commandLine", toUtf8(commandLine)},
                                  {"result", started ? "started" : "not run"}});
    // A failed start leaves the previously recorded process in place.
    if (started)
        state_.set(stateKey::lastProcess, toUtf8(applicationPath));
    return started;
}

bool DeviceProcesses::shellExecute(std::wstring_view file) {
    std::wstring target;
    bool started = false;
    if (endsWithLnk(file)) {
        auto text = files_.readContent(file);
        auto shortcut = text ? parseShortcut(fromUtf8(*text)) : std::nullopt;
        if (shortcut) {
            target = shortcut->target;
            // The target goes to createProcess, not back through here, so a shortcut to another
            // shortcut is not followed.
            started = createProcess(shortcut->target, shortcut->arguments);
        }
    } else if (int program = openRunnable(file); program >= 0) {
        ::close(program);
        // The descriptor opened above was only a probe, and createProcess opens the file again. A
        // file that fails the probe is logged with an empty target and without a process.start
        // entry.
        target = file;
        started = createProcess(file, L"");
    }
    log_.append("shell.execute",
                {{"file", toUtf8(file)}, {"target", toUtf8(target)}, {"result", started ? "started" : "not run"}});
    return started;
}

}  // namespace cwx::device
