/*
 * Checks the pictures compiled into the program by decoding them and looking at their sizes and
 * pixels. The picture tests fetch their subjects through resource, which finds the bytes by id and
 * decodes them, and they stop at an ASSERT when nothing comes back. The last test compares the
 * complete set of ids, so adding or removing a resource means changing it here too.
 */
#include "ui/BuiltInResources.h"

#include <gtest/gtest.h>

#include <set>

#include "device/screen/PictureFiles.h"

namespace cwx::test {
namespace {

// A ColorRef keeps red in the lowest byte and blue in the third, so 0x00FFFF further down is
// yellow and 0x800000 navy.
constexpr platform::ColorRef kMagenta = 0xFF00FF;
constexpr platform::ColorRef kWhite = 0xFFFFFF;
constexpr platform::ColorRef kBlack = 0x000000;
constexpr platform::ColorRef kMask = 0x00FF00;

std::optional<device::Image> resource(int id) {
    for (const platform::Resource& r : builtInResources())
        if (r.id == id)
            return device::decodePicture(r.bytes);
    return std::nullopt;
}

TEST(BuiltInResources, FourteenModePicturesOfTwoSizesOnMagenta) {
    std::set<std::vector<platform::ColorRef>> distinct;
    for (int mode = 1; mode <= 7; ++mode) {
        // Mode 1 has pictures 117 and 124, mode 7 has 123 and 130: the two runs of seven ids meet
        // without overlapping.
        for (auto [id, size] : {std::pair{mode + 116, 32}, std::pair{mode + 123, 64}}) {
            auto picture = resource(id);
            ASSERT_TRUE(picture) << id;
            ASSERT_EQ(picture->width, size) << id;
            ASSERT_EQ(picture->height, size) << id;
            // Rounded corners: the corner is the transparent magenta; the face is white with a black glyph.
            EXPECT_EQ(picture->at(0, 0), kMagenta) << id;
            EXPECT_EQ(picture->at(size - 1, size - 1), kMagenta) << id;
            EXPECT_EQ(picture->at(size / 2, size / 16 + 1), kWhite) << id;
            int black = 0, magenta = 0;
            for (platform::ColorRef c : picture->pixels) {
                black += c == kBlack;
                magenta += c == kMagenta;
                // Only greys on the face: the glyph's smoothed edges never tint it.
                if (c != kMagenta) {
                    EXPECT_TRUE((c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF)) << id;
                }
            }
            // The bounds scale with the area: at 32 pixels more than 51 black and fewer than 256
            // magenta, at 64 pixels more than 204 and fewer than 1024.
            EXPECT_GT(black, size * size / 20) << "a glyph in picture " << id;
            EXPECT_LT(magenta, size * size / 4) << id;
            distinct.insert(picture->pixels);
        }
    }
    EXPECT_EQ(distinct.size(), 14u) << "every mode has a picture of its own";
}

TEST(BuiltInResources, TheTreeStripHoldsFivePicturesOnTheMaskColour) {
    auto strip = resource(kTreePicturesResource);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->width, 80);
    ASSERT_EQ(strip->height, 15);
    // Picture n covers columns 16n to 16n + 15, which makes the strip 5 * 16 = 80 wide.
    for (int picture = 0; picture < 5; ++picture) {
        int drawn = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 16 * picture; x < 16 * picture + 16; ++x)
                drawn += strip->at(x, y) != kMask;
        if (picture == 3)
            EXPECT_EQ(drawn, 0) << "the unused picture";
        else
            EXPECT_GT(drawn, 40) << picture;
    }
    EXPECT_EQ(strip->at(0, 0), kMask);
    // The two folders are yellow, the program's title bar is navy.
    EXPECT_EQ(strip->at(16 + 5, 7), 0x00FFFFu);
    EXPECT_EQ(strip->at(32 + 4, 3), 0x800000u);
}

TEST(BuiltInResources, IdsAreUniqueAndNothingElseIsThere) {
    std::set<int> ids;
    for (const platform::Resource& r : builtInResources())
        EXPECT_TRUE(ids.insert(r.id).second) << r.id;
    std::set<int> expected{kTreePicturesResource};
    for (int id = 117; id <= 130; ++id)
        expected.insert(id);
    EXPECT_EQ(ids, expected);
}

}  // namespace
}  // namespace cwx::test
