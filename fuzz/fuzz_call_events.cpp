// Call event records from other processes: whatever decodes must encode to the same bytes,
// and only whole, well-formed records decode.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "device/phone/CallEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    auto events = cwx::device::decodeCallEvents(bytes);
    if (!events)
        return 0;
    if (size % cwx::device::kCallRecordSize != 0)
        std::abort();
    auto again = cwx::device::encodeCallEvents(*events);
    if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin()))
        std::abort();
    return 0;
}
