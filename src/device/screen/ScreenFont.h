#pragma once
// The screen's text painter: the phone's interface font (DejaVu Sans Condensed at 8 points,
// scaled by the screen's DPI) rendered anti-aliased through FreeType.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/screen/Image.h"
#include "platform/Ui.h"

namespace cwx::device {

// The font file of the screen and the folders it is looked for in, in order.
inline constexpr const char* kScreenFontFile = "DejaVuSansCondensed.ttf";
[[nodiscard]] std::vector<std::filesystem::path> screenFontFolders();
// The first folder holding the font file; otherwise a message saying what is missing and how
// to install it.
struct FontLocation {
    std::filesystem::path file;  // empty when not found
    std::string error;
};
[[nodiscard]] FontLocation locateScreenFont(const std::vector<std::filesystem::path>& folders = screenFontFolders());

// The text size of the interface: 8 points, in pixels at the given DPI (11 at 96, 21 at 192).
inline constexpr int kScreenFontPoints = 8;

enum class TextAlign { Left, Centre };
enum class TextVertical { Top, Middle };

struct TextLayout {
    TextAlign align = TextAlign::Left;
    TextVertical vertical = TextVertical::Top;
    // Breaks lines between words (and inside a word wider than the box) to fit the box width;
    // "\n" and "\r\n" always break.
    bool wrap = false;
};

class ScreenFont {
public:
    // Opens the font file at 8 points for the DPI; nullptr with error set when the file cannot be
    // read as a font or the DPI is not positive.
    [[nodiscard]] static std::unique_ptr<ScreenFont> open(const std::filesystem::path& file, int dpi, std::string& error);
    ~ScreenFont();
    ScreenFont(const ScreenFont&) = delete;
    ScreenFont& operator=(const ScreenFont&) = delete;

    // Distance between two baselines, and from a line's top to its baseline, in pixels.
    [[nodiscard]] int lineHeight() const { return lineHeight_; }
    [[nodiscard]] int ascent() const { return ascent_; }
    // Advance width of one line of text in pixels.
    [[nodiscard]] int measure(std::wstring_view text);
    // The lines the text takes in a box of the width (without wrapping: its "\n"-separated lines).
    [[nodiscard]] std::vector<std::wstring> lines(std::wstring_view text, int width, bool wrap);
    // Draws the text into box, blended over what is there, aligned and wrapped as the layout says;
    // nothing is drawn outside clip (the box when not given) or the image.
    void draw(Image& image, platform::Rect box, std::wstring_view text, platform::ColorRef color, TextLayout layout,
              std::optional<platform::Rect> clip = std::nullopt);

private:
    struct Glyph {
        int left = 0;     // from the pen to the bitmap's left edge
        int top = 0;      // from the baseline up to the bitmap's top edge
        int width = 0;
        int rows = 0;
        int advance = 0;  // in 1/64 pixel
        unsigned glyphIndex = 0;
        std::vector<unsigned char> coverage;  // rows x width, 0..255
    };
    struct Library;
    ScreenFont(std::unique_ptr<Library> library);
    const Glyph& glyph(char32_t code);
    int kerning(unsigned left, unsigned right) const;

    std::unique_ptr<Library> library_;
    std::map<char32_t, Glyph> glyphs_;
    int lineHeight_ = 0;
    int ascent_ = 0;
};

}  // namespace cwx::device
