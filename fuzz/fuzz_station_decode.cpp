// Any bytes a peer may send to a window station: decoding never crashes, and every frame it
// accepts encodes back to exactly the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "device/station/StationProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    auto frame = cwx::device::decodeFrame(bytes);
    if (!frame)
        return 0;
    if (size != cwx::device::kFrameSize)
        std::abort();
    auto encoded = cwx::device::encodeFrame(*frame);
    if (std::memcmp(encoded.data(), data, size) != 0)
        std::abort();
    if (!cwx::device::decodeFrame(encoded))
        std::abort();
    return 0;
}
