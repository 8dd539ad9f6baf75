/*
 * Checks the byte form of a single frame. encodeFrame lays a Frame out in 40 bytes, and
 * decodeFrame gives it back only if the length, the magic, the version, the kind and the fields
 * that kind may use are all right. The tests cover the round trip, the exact offsets and the
 * refusals, so a change of layout that encoder and decoder share still fails here.
 */
#include "device/station/StationProtocol.h"

#include <gtest/gtest.h>

#include <vector>

namespace cwx::device {
namespace {

// Copies the encoded bytes into a vector, which a test can then alter, lengthen or cut.
std::vector<std::byte> bytesOf(const Frame& frame) {
    auto bytes = encodeFrame(frame);
    return {bytes.begin(), bytes.end()};
}

TEST(StationProtocol, FramesSurviveTheRoundTripWithExtremeValues) {
    // All bits set and the lowest signed value would show a field that is cut short or loses its
    // sign. The reply leaves message, window and wParam at 0, because a reply with any of them set
    // is refused.
    const Frame frames[] = {
        {FrameKind::Send, 1, 1576, 0x10001, 0, 0},
        {FrameKind::Post, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, INT64_MIN},
        {FrameKind::Reply, 77, 0, 0, 0, -1},
    };
    for (const auto& frame : frames) {
        auto bytes = bytesOf(frame);
        auto decoded = decodeFrame(bytes);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->kind, frame.kind);
        EXPECT_EQ(decoded->sequence, frame.sequence);
        EXPECT_EQ(decoded->message, frame.message);
        EXPECT_EQ(decoded->window, frame.window);
        EXPECT_EQ(decoded->wParam, frame.wParam);
        EXPECT_EQ(decoded->value, frame.value);
    }
}

TEST(StationProtocol, LayoutIsLittleEndianAtFixedOffsets) {
    auto bytes = bytesOf({FrameKind::Send, 0x01020304, 0x628, 0x10001, 2, 3});
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(bytes[0], std::byte{'C'});
    EXPECT_EQ(bytes[3], std::byte{'S'});
    EXPECT_EQ(bytes[6], std::byte{1});
    EXPECT_EQ(bytes[8], std::byte{0x04});
    // The message 0x628 starts at offset 12 with its low byte: 0x28, then 0x06.
    EXPECT_EQ(bytes[12], std::byte{0x28});
    EXPECT_EQ(bytes[13], std::byte{0x06});
    EXPECT_EQ(bytes[16], std::byte{0x01});
    EXPECT_EQ(bytes[18], std::byte{0x01});
    EXPECT_EQ(bytes[24], std::byte{2});
    EXPECT_EQ(bytes[32], std::byte{3});
}

TEST(StationProtocol, RefusesAnythingButOneWellFormedFrame) {
    // Most cases below are this frame with one thing changed. That it decodes itself is checked at
    // the end, so those refusals come from the change.
    auto good = bytesOf({FrameKind::Send, 1, 1576, 0x10001, 0, 0});
    auto mutate = [&](std::size_t at, std::byte value) {
        auto copy = good;
        copy[at] = value;
        return copy;
    };
    auto longer = good;
    longer.push_back(std::byte{0});
    struct Case {
        const char* what;
        std::vector<std::byte> bytes;
    };
    // The kind takes two bytes, at 6 and 7. Setting the high one to 1 makes it 0x0101, which a
    // decoder reading only the low byte would take for Send.
    const Case cases[] = {
        {"empty", {}},
        {"short", std::vector<std::byte>(good.begin(), good.end() - 1)},
        {"long", longer},
        {"magic", mutate(0, std::byte{'X'})},
        {"version", mutate(4, std::byte{2})},
        {"kind zero", mutate(6, std::byte{0})},
        {"kind four", mutate(6, std::byte{4})},
        {"kind high byte", mutate(7, std::byte{1})},
        {"request without window", bytesOf({FrameKind::Post, 1, 5, 0, 0, 0})},
        {"reply with message", bytesOf({FrameKind::Reply, 1, 5, 0, 0, 0})},
        {"reply with window", bytesOf({FrameKind::Reply, 1, 0, 9, 0, 0})},
        {"reply with wParam", bytesOf({FrameKind::Reply, 1, 0, 0, 9, 0})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decodeFrame(c.bytes)) << c.what;
    EXPECT_TRUE(decodeFrame(good));
}

}  // namespace
}  // namespace cwx::device
