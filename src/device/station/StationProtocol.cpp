/*
 * Turns a Frame into a block of fixed size and back, with each number stored low byte first
 * whatever the machine's own order. Both directions use the same offsets, so a change to one has
 * to be made in the other. Decoding checks size, magic, version and kind before it reads the
 * remaining fields, and yields a whole frame or nullopt.
 */
#include "device/station/StationProtocol.h"

namespace cwx::device {

namespace {

template <typename T>
void put(FrameBytes& out, std::size_t offset, T value) {
    // A 16-bit 0x1234 at offset 4 puts 0x34 in byte 4 and 0x12 in byte 5.
    auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out[offset + i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFF);
}

template <typename T>
T get(std::span<const std::byte> in, std::size_t offset) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= static_cast<std::uint64_t>(in[offset + i]) << (8 * i);
    return static_cast<T>(bits);
}

}  // namespace

FrameBytes encodeFrame(const Frame& frame) {
    FrameBytes out{};
    put<std::uint32_t>(out, 0, kMagic);
    put<std::uint16_t>(out, 4, kVersion);
    put<std::uint16_t>(out, 6, static_cast<std::uint16_t>(frame.kind));
    put<std::uint32_t>(out, 8, frame.sequence);
    put<std::uint32_t>(out, 12, frame.message);
    put<std::uint64_t>(out, 16, frame.window);
    put<std::uint64_t>(out, 24, frame.wParam);
    // The sign travels in the bit pattern: -1 becomes eight 0xFF bytes and decodes to -1 again.
    put<std::uint64_t>(out, 32, static_cast<std::uint64_t>(frame.value));
    return out;
}

std::optional<Frame> decodeFrame(std::span<const std::byte> bytes) {
    if (bytes.size() != kFrameSize)
        return std::nullopt;
    if (get<std::uint32_t>(bytes, 0) != kMagic || get<std::uint16_t>(bytes, 4) != kVersion)
        return std::nullopt;
    auto kind = get<std::uint16_t>(bytes, 6);
    // Checked on the raw number, so the cast below cannot give a kind outside Send to Reply.
    if (kind < static_cast<std::uint16_t>(FrameKind::Send) || kind > static_cast<std::uint16_t>(FrameKind::Reply))
        return std::nullopt;
    Frame frame;
    frame.kind = static_cast<FrameKind>(kind);
    frame.sequence = get<std::uint32_t>(bytes, 8);
    frame.message = get<std::uint32_t>(bytes, 12);
    frame.window = get<std::uint64_t>(bytes, 16);
    frame.wParam = get<std::uint64_t>(bytes, 24);
    frame.value = static_cast<std::int64_t>(get<std::uint64_t>(bytes, 32));
    // A reply carries only its sequence and value; the other kinds must name a window.
    if (frame.kind == FrameKind::Reply) {
        if (frame.message != 0 || frame.window != 0 || frame.wParam != 0)
            return std::nullopt;
    } else if (frame.window == 0) {
        return std::nullopt;
    }
    return frame;
}

}  // namespace cwx::device
