#pragma once
#include <string>
#include <string_view>

namespace cwx::platform {

// Process start and the shell of the phone.
class Processes {
public:
    virtual ~Processes() = default;
    // Full device path of the running program file, e.g. "\Program Files\CWXTools\CWXTools.exe".
    [[nodiscard]] virtual std::wstring moduleFileName() = 0;
    // Starts the program at a device path with a command line and does not wait for it.
    // false when the path is not a program that can be run.
    [[nodiscard]] virtual bool createProcess(std::wstring_view applicationPath, std::wstring_view commandLine) = 0;
    // Opens a file through the shell: a ".lnk" shortcut starts its target.
    [[nodiscard]] virtual bool shellExecute(std::wstring_view file) = 0;
};

}  // namespace cwx::platform
