#include "device/process/DeviceProcesses.h"

#include "device/core/DeviceState.h"
#include "device/core/StandInState.h"

#include <sys/stat.h>

#include "device/process/DetachedSpawn.h"
#include "device/core/DeviceFileSystem.h"
#include "device/core/DeviceLog.h"
#include "device/core/DeviceText.h"
#include "device/process/ProgramInstalls.h"
#include "device/process/ShortcutFile.h"

namespace cwx::device {

namespace {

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

bool endsWithLnk(std::wstring_view path) {
    return path.size() >= 4 && asciiLower(path.substr(path.size() - 4)) == L".lnk";
}

}  // namespace

DeviceProcesses::DeviceProcesses(std::wstring programName, std::filesystem::path deviceRoot, DeviceFileSystem& files,
                                 ProgramInstalls& installs, DeviceLog& log, DeviceState& state)
    : programName_(std::move(programName)), deviceRoot_(std::move(deviceRoot)), files_(files), installs_(installs),
      log_(log), state_(state) {}

std::wstring DeviceProcesses::moduleFileName() { return installedProgramPath(programName_); }

std::optional<std::filesystem::path> DeviceProcesses::runnableBinary(std::wstring_view applicationPath) {
    if (auto installed = installs_.hostBinary(applicationPath))
        return installed;
    auto host = files_.hostPath(applicationPath);
    struct stat info {};
    if (host && ::stat(host->c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0)
        return host;
    return std::nullopt;
}

bool DeviceProcesses::createProcess(std::wstring_view applicationPath, std::wstring_view commandLine) {
    return startProcess(applicationPath, commandLine).has_value();
}

std::optional<pid_t> DeviceProcesses::startProcess(std::wstring_view applicationPath, std::wstring_view commandLine) {
    auto binary = runnableBinary(applicationPath);
    auto started = binary ? spawnDetached(*binary, splitOnBlanks(commandLine), deviceRoot_) : std::nullopt;
    log_.append("process.start", {{"path", toUtf8(applicationPath)},
                                  {"commandLine", toUtf8(commandLine)},
                                  {"result", started ? "started" : "not run"}});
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
            started = createProcess(shortcut->target, shortcut->arguments);
        }
    } else if (runnableBinary(file)) {
        target = file;
        started = createProcess(file, L"");
    }
    log_.append("shell.execute",
                {{"file", toUtf8(file)}, {"target", toUtf8(target)}, {"result", started ? "started" : "not run"}});
    return started;
}

}  // namespace cwx::device
