#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace cwx::e2e {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A fresh device root in a temporary folder, removed afterwards, and the real programs
// of the build run against it.
class E2eDevice {
public:
    E2eDevice();
    ~E2eDevice();
    E2eDevice(const E2eDevice&) = delete;
    E2eDevice& operator=(const E2eDevice&) = delete;

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }
    // Runs build/bin/<program> with the arguments, CWX_DEVICE set to this root; waits at most
    // timeoutSeconds, then kills it and reports exit code -1.
    RunResult run(const std::string& program, const std::vector<std::string>& args, int timeoutSeconds = 30) const;
    // Shorthand for cwxdevice; fails the current test when it does not exit with 0.
    std::string tool(const std::vector<std::string>& args) const;
    // Host path of a device path (through cwxdevice path).
    std::filesystem::path hostPath(const std::string& devicePath) const;
    // Content of a device file; "" when missing.
    std::string readDeviceFile(const std::string& devicePath) const;

private:
    std::filesystem::path root_;
};

[[nodiscard]] std::string binDir();
[[nodiscard]] std::vector<std::string> lines(const std::string& text);

}  // namespace cwx::e2e
