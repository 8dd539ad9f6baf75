// CWXTools: wires the device into the system and runs one start of the program.
#include <clocale>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "apply/PlatformDeviceSettings.h"
#include "device/assembly/Device.h"
#include "device/process/StarterHandoff.h"
#include "roles/CommandLine.h"
#include "roles/Program.h"

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // The starter (a shell, a test, the device's process start) waits for the role only.
    auto handoff = cwx::device::StarterHandoff::begin();
    std::string why;
    auto device = cwx::device::Device::open(cwx::device::defaultDeviceRoot(), "CWXTools.exe",
                                            cwx::device::SelfInstall::Register, &why);
    if (!device) {
        std::cerr << "CWXTools: the device cannot be opened: " << why << "\n";
        return 1;
    }
    // No exception leaves the program: one that comes this far (memory exhausted, a library's
    // own failure) ends the start with a message and a failure code.
    try {
        std::vector<std::wstring> words;
        for (int i = 1; i < argc; ++i)
            words.push_back(cwx::decodeWord(argv[i]));
        cwx::PlatformDeviceSettings settings(device->platform());
        cwx::Program program(device->platform(), settings, std::cerr, [&handoff] { handoff.goResident(); });
        return program.run(words);
    } catch (const std::exception& error) {
        std::cerr << "CWXTools: stopped: " << error.what() << "\n";
    } catch (...) {
        std::cerr << "CWXTools: stopped by an unexpected error\n";
    }
    return 1;
}
