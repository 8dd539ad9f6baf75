// The shell's text: through the screen font when the device has it, as cells without it.
#include "device/shell/ShellText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "device/screen/ScreenFont.h"

namespace cwx::device {
namespace {

constexpr platform::ColorRef kBackground = 0x6E2A0A;
constexpr platform::ColorRef kWhite = 0xFFFFFF;

struct Ink {
    platform::Rect box;               // every pixel that differs from the background
    std::set<platform::ColorRef> colours;
};

// Relies on the image having been filled with kBackground: each pixel of another colour counts as
// ink, whatever drew it.
Ink inkOf(const Image& image) {
    Ink ink;
    // The edges start inverted, so the first ink pixel sets all four. If there is none, right
    // stays -1 and the box is left alone.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != kBackground) {
                ink.colours.insert(image.at(x, y));
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right >= 0)
        ink.box = {left, top, right - left + 1, bottom - top + 1};
    return ink;
}

// Failures are recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. Callers therefore check the pointer before they use it.
std::unique_ptr<ScreenFont> openFont(int dpi) {
    FontLocation location = locateScreenFont();
    EXPECT_TRUE(location.error.empty()) << location.error;
    std::string error;
    auto font = ScreenFont::open(location.file, dpi, error);
    EXPECT_TRUE(font) << error;
    return font;
}

TEST(ShellText, TextIsDrawnInTheScreenFontAlignedInsideItsBoxAtEitherDpi) {
    for (int dpi : {96, 192}) {
        auto font = openFont(dpi);
        ASSERT_NE(font, nullptr);
        // The text is given a plain pointer, so the font stays owned by the test and has to live
        // as long as the text draws with it.
        ShellText text(font.get(), dpi);
        EXPECT_EQ(text.lineHeight(), font->lineHeight());
        EXPECT_EQ(text.measure(L"16:58"), font->measure(L"16:58"));
        // The 6 extra rows leave room for the text to move, so the height checks below can notice
        // text that is not centred.
        const platform::Rect box{10, 4, 200, text.lineHeight() + 6};
        struct Case {
            ShellAlign align;
            int inkLeftFrom, inkLeftTo;    // where the ink may start
            int inkRightFrom, inkRightTo;  // where it may end (exclusive edge)
        };
        int width = text.measure(L"16:58");
        // 2 pixels at 96 dpi and 4 at 192, since the bearing grows with the glyphs.
        int slack = 2 * (dpi / 96);  // a glyph's side bearing
        // Only the edge that the alignment fixes has a range; the other pair stays 0 and is not
        // checked. If the text measures 40, centred ink may start from 10 + (200 - 40) / 2 = 90 to
        // 92 at 96 dpi, and right-aligned ink has to end between 208 and 210.
        for (const Case& c : {Case{ShellAlign::Left, box.x, box.x + slack, 0, 0},
                              Case{ShellAlign::Centre, box.x + (box.width - width) / 2, box.x + (box.width - width) / 2 + slack, 0, 0},
                              Case{ShellAlign::Right, 0, 0, box.x + box.width - slack, box.x + box.width}}) {
            Image image(240, 40, kBackground);
            text.draw(image, box, L"16:58", kWhite, c.align);
            Ink ink = inkOf(image);
            ASSERT_GT(ink.box.width, 0) << dpi;
            // Anti-aliased glyphs: shades between the colours, which cells never have.
            EXPECT_GT(ink.colours.size(), 3u) << dpi;
            if (c.align == ShellAlign::Right) {
                EXPECT_GE(ink.box.x + ink.box.width, c.inkRightFrom) << dpi;
                EXPECT_LE(ink.box.x + ink.box.width, c.inkRightTo) << dpi;
            } else {
                EXPECT_GE(ink.box.x, c.inkLeftFrom) << dpi << " align " << int(c.align);
                EXPECT_LE(ink.box.x, c.inkLeftTo) << dpi << " align " << int(c.align);
            }
            // Centred in the box's height.
            EXPECT_GE(ink.box.y, box.y) << dpi;
            EXPECT_LE(ink.box.y + ink.box.height, box.y + box.height) << dpi;
            int above = ink.box.y - box.y;
            int below = box.y + box.height - (ink.box.y + ink.box.height);
            // The ink of digits does not fill the line height evenly, so the space above and below
            // may differ by up to half a line.
            EXPECT_LE(std::abs(above - below), text.lineHeight() / 2) << dpi;
        }
    }
}

TEST(ShellText, ALineLongerThanItsBoxIsCutAtTheBoxEdge) {
    auto font = openFont(96);
    ASSERT_NE(font, nullptr);
    ShellText text(font.get(), 96);
    Image image(240, 30, kBackground);
    // The box ends at x 80, well inside the 240-pixel image, so ink running past the box would
    // show up instead of being lost at the image's edge.
    const platform::Rect box{20, 5, 60, text.lineHeight()};
    text.draw(image, box, L"Calmwise tools and a title far too long for the bar", kWhite, ShellAlign::Left);
    Ink ink = inkOf(image);
    EXPECT_GE(ink.box.x, box.x);
    EXPECT_LE(ink.box.x + ink.box.width, box.x + box.width);
    // The ink has to end between x 76 and 80. The 4 pixels allow for a gap between glyphs at the
    // cut, and the check fails if the text stops much too early.
    EXPECT_GE(ink.box.x + ink.box.width, box.x + box.width - 4) << "the text fills the box to its edge";
}

TEST(ShellText, WithoutTheFontEachCharacterIsOneCell) {
    ShellText text(nullptr, 96);
    Image image(240, 30, kBackground);
    text.draw(image, {0, 0, 240, text.lineHeight()}, L"ab c", kWhite, ShellAlign::Left);
    Ink ink = inkOf(image);
    // Cells are drawn in the plain text colour, with no shades at their edges.
    EXPECT_EQ(ink.colours, std::set<platform::ColorRef>{kWhite});
    // A cell advances 6 pixels and inks 5 of them. The fourth starts at 18 and ends at 23, and the
    // blank third leaves a gap without shortening the ink box.
    EXPECT_EQ(ink.box.width, 3 * 6 + 5) << "four cells, the blank one undrawn";
}

}  // namespace
}  // namespace cwx::device
