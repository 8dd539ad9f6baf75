/*
 * Checks how the screen font is found, opened at a given DPI, measured, wrapped and drawn. Drawing
 * tests paint onto an image of one background colour and pass it to ink(), whose bounding box is
 * then compared with the requested box or clip. Limits are mostly ranges, because rounding and the
 * shapes of the letters move the ink by a few pixels. Tests that open the font need the real file
 * to be installed where locateScreenFont looks.
 */
#include "device/screen/ScreenFont.h"

#include <gtest/gtest.h>

#include <fstream>

#include "device/TempFolder.h"

namespace cwx::device {
namespace {

constexpr platform::ColorRef kBackground = 0x887B59;
// The text is lighter than the background in all three channels, so a pixel of any third colour
// can be taken for a blended edge.
constexpr platform::ColorRef kText = 0xF9EFDF;

// The bounding box of every pixel that differs from the background.
platform::Rect ink(const Image& image, platform::ColorRef background = kBackground) {
    // The box starts inside out, so the first inked pixel sets all four sides. If right is still
    // -1 at the end nothing was drawn, and the empty Rect gives a width of 0. Both ends count: ink
    // from column 3 to 5 is 3 wide.
    int left = image.width, top = image.height, right = -1, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) != background) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? platform::Rect{} : platform::Rect{left, top, right - left + 1, bottom - top + 1};
}

class ScreenFontTest : public ::testing::Test {
protected:
    // ASSERT macros only work in functions returning void, so failures here are recorded with
    // EXPECT and a null pointer may be returned. Callers check it before use.
    std::unique_ptr<ScreenFont> open(int dpi) {
        FontLocation location = locateScreenFont();
        EXPECT_TRUE(location.error.empty()) << location.error;
        std::string error;
        auto font = ScreenFont::open(location.file, dpi, error);
        EXPECT_TRUE(font) << error;
        return font;
    }
};

TEST(ScreenFontLocation, TheFontIsFoundInTheFirstFolderHoldingIt) {
    test::TempFolder temp;
    std::filesystem::create_directories(temp.path() / "a");
    std::filesystem::create_directories(temp.path() / "b");
    // Folder "a" exists but is empty, so the search has to go on to "b". The content is no font,
    // which shows that locating a file does not open it as one.
    std::ofstream(temp.path() / "b" / kScreenFontFile) << "x";
    FontLocation found = locateScreenFont({temp.path() / "a", temp.path() / "b"});
    EXPECT_EQ(found.file, temp.path() / "b" / kScreenFontFile);
    EXPECT_TRUE(found.error.empty());
}

TEST(ScreenFontLocation, AMissingFontSaysWhereItWasLookedForAndWhatToInstall) {
    test::TempFolder temp;
    FontLocation missing = locateScreenFont({temp.path() / "a", temp.path() / "b"});
    EXPECT_TRUE(missing.file.empty());
    EXPECT_NE(missing.error.find(kScreenFontFile), std::string::npos) << missing.error;
    // Naming the second folder proves that the message covers the whole search and not just the
    // first place tried.
    EXPECT_NE(missing.error.find((temp.path() / "b").string()), std::string::npos) << missing.error;
    EXPECT_NE(missing.error.find("fonts-dejavu-extra"), std::string::npos) << missing.error;
}

TEST(ScreenFontOpen, AFileThatIsNoFontOrABadDpiIsRefused) {
    test::TempFolder temp;
    std::ofstream(temp.path() / "bad.ttf") << "not a font at all";
    std::string error;
    EXPECT_FALSE(ScreenFont::open(temp.path() / "bad.ttf", 96, error));
    EXPECT_NE(error.find("bad.ttf"), std::string::npos) << error;
    FontLocation location = locateScreenFont();
    // The real font file is used, so the DPI is the only thing wrong. The error is cleared each
    // round, or an old message would satisfy the check.
    for (int dpi : {0, -96, 100000}) {
        error.clear();
        EXPECT_FALSE(ScreenFont::open(location.file, dpi, error)) << dpi;
        EXPECT_FALSE(error.empty()) << dpi;
    }
}

TEST_F(ScreenFontTest, EightPointsScaleWithTheDpi) {
    auto small = open(96);
    auto large = open(192);
    ASSERT_TRUE(small && large);
    // 8 points are 10.7 pixels at 96 DPI: DejaVu's line is 1.16 em.
    EXPECT_GE(small->lineHeight(), 11);
    // 8 points are 8 * 96 / 72 = 10.7 pixels, and 1.16 times that is about 12.4, so 11 to 13
    // leaves room for rounding either way.
    EXPECT_LE(small->lineHeight(), 13);
    // Each size is rounded to whole pixels on its own, so the doubled height may miss an exact
    // factor of 2 by a little.
    EXPECT_GE(large->lineHeight(), 2 * small->lineHeight() - 2);
    EXPECT_LE(large->lineHeight(), 2 * small->lineHeight() + 1);
    int wide96 = small->measure(L"Settings");
    int wide192 = large->measure(L"Settings");
    EXPECT_GT(wide96, 30);
    EXPECT_LT(wide96, 50) << "a condensed face";
    EXPECT_NEAR(wide192, 2 * wide96, 4);
    // A capital stands about 8 pixels tall at 96 DPI and 15 at 192.
    for (auto [font, low, high] : {std::tuple{small.get(), 7, 9}, std::tuple{large.get(), 14, 17}}) {
        Image image(40, 40, kBackground);
        // An H has a flat top and foot and nothing below the baseline, so its ink height is the
        // height of a capital.
        font->draw(image, {0, 0, 40, 40}, L"H", kText, {});
        platform::Rect box = ink(image);
        EXPECT_GE(box.height, low);
        EXPECT_LE(box.height, high);
    }
}

TEST_F(ScreenFontTest, TextIsAntiAliasedAndDifferentWordsLookDifferent) {
    auto font = open(96);
    ASSERT_TRUE(font);
    Image mute(60, 20, kBackground), loud(60, 20, kBackground);
    font->draw(mute, {0, 0, 60, 20}, L"Mute", kText, {});
    font->draw(loud, {0, 0, 60, 20}, L"Loud", kText, {});
    EXPECT_NE(mute.pixels, loud.pixels);
    bool full = false, between = false;
    for (platform::ColorRef c : mute.pixels) {
        full = full || c == kText;
        between = between || (c != kText && c != kBackground);
    }
    EXPECT_TRUE(full) << "solid stems in the text colour";
    EXPECT_TRUE(between) << "edges blended with the background";
}

TEST_F(ScreenFontTest, AlignmentPlacesTheInkInTheBox) {
    auto font = open(96);
    ASSERT_TRUE(font);
    // The box does not start at the image's corner, so a layout that ignored its position would
    // miss the expected gaps.
    const platform::Rect box{10, 5, 100, 30};
    struct Case {
        TextLayout layout;
        bool centredAcross;
        bool centredDown;
    };
    const Case cases[] = {{{TextAlign::Left, TextVertical::Top, false}, false, false},
                          {{TextAlign::Centre, TextVertical::Top, false}, true, false},
                          {{TextAlign::Centre, TextVertical::Middle, false}, true, true}};
    for (const Case& c : cases) {
        Image image(120, 40, kBackground);
        font->draw(image, box, L"Quit", kText, c.layout);
        platform::Rect drawn = ink(image);
        int leftGap = drawn.x - box.x;
        // For ink 20 wide starting at 50, the left gap is 50 - 10 = 40 and the right gap is 110 -
        // 70 = 40, so the text is centred.
        int rightGap = box.x + box.width - (drawn.x + drawn.width);
        if (c.centredAcross)
            EXPECT_NEAR(leftGap, rightGap, 3);
        else
            EXPECT_LE(leftGap, 2);
        int topGap = drawn.y - box.y;
        int bottomGap = box.y + box.height - (drawn.y + drawn.height);
        if (c.centredDown)
            EXPECT_NEAR(topGap, bottomGap, 4);
        else
            EXPECT_LE(topGap, 4);
    }
}

TEST_F(ScreenFontTest, NothingIsDrawnOutsideTheClip) {
    auto font = open(96);
    ASSERT_TRUE(font);
    Image image(100, 40, kBackground);
    // The box is 6 pixels tall, less than a line, and much narrower than the label, so the text
    // must be cut both below and at the right.
    const platform::Rect box{10, 10, 30, 6};
    font->draw(image, box, L"A very long label that does not fit", kText, {TextAlign::Left, TextVertical::Top, false});
    platform::Rect drawn = ink(image);
    // Some ink has to be there first, or an empty drawing would pass the four checks that follow.
    ASSERT_GT(drawn.width, 0);
    EXPECT_GE(drawn.x, box.x);
    EXPECT_GE(drawn.y, box.y);
    EXPECT_LE(drawn.x + drawn.width, box.x + box.width);
    EXPECT_LE(drawn.y + drawn.height, box.y + box.height);

    // A clip narrower than the box cuts the text further; one off the image draws nothing.
    Image clipped(100, 40, kBackground);
    font->draw(clipped, {0, 0, 100, 40}, L"Quit", kText, {}, platform::Rect{0, 0, 5, 40});
    EXPECT_LE(ink(clipped).x + ink(clipped).width, 5);
    Image outside(100, 40, kBackground);
    // The box starts at 200, beyond the 100 by 40 image, so drawing must skip each pixel instead
    // of writing outside the buffer.
    font->draw(outside, {200, 200, 50, 20}, L"Quit", kText, {});
    EXPECT_EQ(ink(outside).width, 0);
}

TEST_F(ScreenFontTest, LinesWrapBetweenWordsAndCutWordsWiderThanTheBox) {
    auto font = open(96);
    ASSERT_TRUE(font);
    // The width is exactly that of the first three words, so text that just fits must stay on its
    // line. The space at the break belongs to neither line.
    int space = font->measure(L"Save this mode");
    std::vector<std::wstring> two = font->lines(L"Save this mode now", space, true);
    EXPECT_EQ(two, (std::vector<std::wstring>{L"Save this mode", L"now"}));
    // Without wrapping the width is ignored, and the text stays on one line although it is too
    // wide.
    EXPECT_EQ(font->lines(L"Save this mode now", space, false), (std::vector<std::wstring>{L"Save this mode now"}));
    EXPECT_EQ(font->lines(L"one\r\ntwo\nthree", 1000, true), (std::vector<std::wstring>{L"one", L"two", L"three"}));
    // Empty text still gives one line, an empty one, and not an empty list.
    EXPECT_EQ(font->lines(L"", 50, true), (std::vector<std::wstring>{L""}));
    // A word wider than the box is cut where the line is full; every piece fits.
    std::vector<std::wstring> cut = font->lines(L"Backlight", font->measure(L"Back"), true);
    ASSERT_GE(cut.size(), 2u);
    std::wstring joined;
    for (const auto& line : cut) {
        EXPECT_LE(font->measure(line), font->measure(L"Back"));
        joined += line;
    }
    // Joining the pieces shows that cutting a word neither drops nor repeats a letter and adds no
    // hyphen.
    EXPECT_EQ(joined, L"Backlight");
    // A box narrower than one letter still ends: one letter a line.
    EXPECT_EQ(font->lines(L"ab", 1, true), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(ScreenFontTest, AWrappedStaticFillsLinesDownwards) {
    auto font = open(96);
    ASSERT_TRUE(font);
    Image image(120, 100, kBackground);
    font->draw(image, {0, 0, 120, 100}, L"Do you really want to delete this mode and all its settings?", kText,
               {TextAlign::Centre, TextVertical::Top, true});
    platform::Rect drawn = ink(image);
    // Two lines of text cannot leave ink taller than two line heights, so passing this needs a
    // further line placed below them.
    EXPECT_GT(drawn.height, 2 * font->lineHeight()) << "three lines at least";
    EXPECT_LE(drawn.width, 120);
}

}  // namespace
}  // namespace cwx::device
