// CWXTools: wires the device into the system and runs one start of the program.
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "apply/PlatformDeviceSettings.h"
#include "device/assembly/Device.h"
#include "device/process/StarterHandoff.h"
#include "roles/Program.h"

namespace {

std::wstring widen(const char* text) {
    std::wstring out(std::mbstowcs(nullptr, text, 0) + 1, L'\0');
    std::size_t length = std::mbstowcs(out.data(), text, out.size());
    if (length == static_cast<std::size_t>(-1))
        return std::wstring(text, text + std::char_traits<char>::length(text));
    out.resize(length);
    return out;
}

}  // namespace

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
    std::vector<std::wstring> words;
    for (int i = 1; i < argc; ++i)
        words.push_back(widen(argv[i]));
    cwx::PlatformDeviceSettings settings(device->platform());
    cwx::Program program(device->platform(), settings, std::cerr, [&handoff] { handoff.goResident(); });
    return program.run(words);
}
