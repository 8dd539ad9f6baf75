// Shortcut text from device files, and time text from the command line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "device/core/DeviceClock.h"
#include "device/core/DeviceText.h"
#include "device/process/ShortcutFile.h"

// Feeds the same bytes to both parsers. Input that a parser rejects passes, but an accepted
// shortcut must name a target and an accepted time must format to exactly 19 characters, or the
// run aborts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::wstring text = cwx::device::fromUtf8(bytes);
    if (auto shortcut = cwx::device::parseShortcut(text); shortcut && shortcut->target.empty())
        std::abort();
    if (auto time = cwx::device::parseLocalTime(bytes); time && cwx::device::formatLocalTime(*time).size() != 19)
        std::abort();
    return 0;
}
