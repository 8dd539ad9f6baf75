// Profile text: whatever parses must format and parse back to the same profile.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device/core/DeviceProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto profile = cwx::device::parseProfile(text);
    if (!profile)
        return 0;
    // Parsed values hold no line breaks and no field commas, so every profile formats and reads back whole.
    auto again = cwx::device::parseProfile(cwx::device::formatProfile(*profile));
    if (!again || *again != *profile)
        std::abort();
    return 0;
}
