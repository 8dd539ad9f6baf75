/*
 * Finds the interface font, opens it through FreeType and blends its glyphs into an image. A font
 * object exists only once its size is set, because the constructor reads the metrics of that size.
 * Line breaking, measuring and drawing share one glyph cache, filled on first use, and add up the
 * same advances and kerning, so centring and wrapping agree with what is drawn. Pen positions stay
 * in 1/64 pixel and are rounded only when a glyph is placed or a width is returned.
 */
#include "device/screen/ScreenFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

namespace cwx::device {

namespace fs = std::filesystem;

std::vector<fs::path> screenFontFolders() {
    // Debian's fonts-dejavu-extra, then fonts a user or an administrator installed by hand.
    std::vector<fs::path> folders{"/usr/share/fonts/truetype/dejavu", "/usr/local/share/fonts",
                                  "/usr/local/share/fonts/truetype/dejavu"};
    // An empty HOME is skipped like a missing one; it would otherwise give a relative path, looked
    // up from the working directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        folders.push_back(fs::path(home) / ".local/share/fonts");
    return folders;
}

FontLocation locateScreenFont(const std::vector<fs::path>& folders) {
    std::string looked;
    for (const fs::path& folder : folders) {
        std::error_code error;
        fs::path file = folder / kScreenFontFile;
        // With the error_code overload, a folder that is missing or cannot be read counts as "not
        // here" instead of throwing, and the search goes on.
        if (fs::is_regular_file(file, error))
            return {file, {}};
        looked += (looked.empty() ? "" : ", ") + folder.string();
    }
    return {{},
            std::string("the screen font ") + kScreenFontFile + " is not installed (looked in " + looked +
                "); install the Debian package fonts-dejavu-extra (scripts/install-deps.sh does)"};
}

struct ScreenFont::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Frees whatever open() had acquired when it returned early. The face goes first, because
    // FT_Done_FreeType also destroys the faces still belonging to its library.
    ~Library() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
};

ScreenFont::ScreenFont(std::unique_ptr<Library> library) : library_(std::move(library)) {
    const FT_Size_Metrics& metrics = library_->face->size->metrics;
    // Metrics come in 1/64 pixel. The ascent is rounded up, the line height to the nearest pixel
    // but at least 1: 641 gives an ascent of 11, 800 (12.5 pixels) a height of 13.
    ascent_ = int((metrics.ascender + 63) / 64);
    lineHeight_ = std::max(1, int((metrics.height + 32) / 64));
}

// Defined here because the unique_ptr needs the complete Library type to delete it.
ScreenFont::~ScreenFont() = default;

std::unique_ptr<ScreenFont> ScreenFont::open(const fs::path& file, int dpi, std::string& error) {
    // Checked before the DPI is cast to FT_UInt, where a negative value would turn into a huge
    // one.
    if (dpi <= 0 || dpi > 4800) {
        error = "the screen DPI " + std::to_string(dpi) + " cannot be drawn";
        return nullptr;
    }
    auto library = std::make_unique<Library>();
    if (FT_Init_FreeType(&library->library) != 0) {
        error = "the font library cannot start";
        return nullptr;
    }
    if (FT_New_Face(library->library, file.c_str(), 0, &library->face) != 0) {
        error = "the screen font " + file.string() + " cannot be read as a font";
        return nullptr;
    }
    // FreeType takes the size in 1/64 point, hence the factor 64; a width of 0 means the same as
    // the height. At 96 DPI, 8 points are 8 * 96 / 72 = 10.67 pixels.
    if (FT_Set_Char_Size(library->face, 0, kScreenFontPoints * 64, FT_UInt(dpi), FT_UInt(dpi)) != 0) {
        error = "the screen font " + file.string() + " has no size for " + std::to_string(dpi) + " DPI";
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<ScreenFont>(new ScreenFont(std::move(library)));
}

// Renders a character once and caches it. A glyph that fails to load is cached too, with no pixels
// and no advance, so it is not tried again. The returned reference survives later insertions, as
// std::map does not move its elements.
const ScreenFont::Glyph& ScreenFont::glyph(char32_t code) {
    if (auto found = glyphs_.find(code); found != glyphs_.end())
        return found->second;
    Glyph glyph;
    FT_Face face = library_->face;
    glyph.glyphIndex = FT_Get_Char_Index(face, FT_ULong(code));
    if (FT_Load_Glyph(face, glyph.glyphIndex, FT_LOAD_TARGET_NORMAL) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        glyph.left = face->glyph->bitmap_left;
        glyph.top = face->glyph->bitmap_top;
        glyph.advance = int(face->glyph->advance.x);
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            glyph.width = int(bitmap.width);
            glyph.rows = int(bitmap.rows);
            glyph.coverage.resize(std::size_t(glyph.width) * std::size_t(glyph.rows));
            // Copied row by row because FreeType's rows are pitch bytes apart, which may be more
            // than the width; coverage holds them without gaps.
            for (int row = 0; row < glyph.rows; ++row)
                std::copy_n(bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch, glyph.width,
                            glyph.coverage.begin() + std::ptrdiff_t(row) * glyph.width);
        }
    }
    return glyphs_.emplace(code, std::move(glyph)).first->second;
}

// Index 0 means either no previous character or one the font lacks, so neither gets kerning. The
// result is in 1/64 pixel, like the advances.
int ScreenFont::kerning(unsigned left, unsigned right) const {
    if (left == 0 || right == 0 || !FT_HAS_KERNING(library_->face))
        return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(library_->face, left, right, FT_KERNING_DEFAULT, &delta) != 0)
        return 0;
    return int(delta.x);
}

namespace {
// Characters that take no glyph: line ends and other control characters; a tab shows as a blank.
char32_t shownCharacter(wchar_t c) {
    if (c == L'\t')
        return U' ';
    return c < 0x20 || c == 0x7F ? 0 : char32_t(c);
}
}  // namespace

int ScreenFont::measure(std::wstring_view text) {
    long pen = 0;  // 1/64 pixel
    unsigned previous = 0;
    for (wchar_t c : text) {
        char32_t code = shownCharacter(c);
        if (code == 0)
            continue;
        const Glyph& g = glyph(code);
        pen += kerning(previous, g.glyphIndex) + g.advance;
        previous = g.glyphIndex;
    }
    // Rounded once for the whole line, so that errors do not add up per character: 100/64 gives 2
    // pixels.
    return int((pen + 32) / 64);
}

// Splits at "\n" first and wraps each paragraph on its own. Empty text gives one empty line, and a
// trailing "\n" adds an empty last line. A paragraph that fits keeps its spaces; a wrapped one
// loses leading blanks and has runs between words reduced to one.
std::vector<std::wstring> ScreenFont::lines(std::wstring_view text, int width, bool wrap) {
    std::vector<std::wstring> result;
    while (true) {
        auto end = text.find(L'\n');
        std::wstring_view paragraph = text.substr(0, end);
        if (!paragraph.empty() && paragraph.back() == L'\r')
            paragraph.remove_suffix(1);
        if (!wrap || measure(paragraph) <= width) {
            result.emplace_back(paragraph);
        } else {
            // Greedy filling: as many words as fit; a word wider than the box is cut where it fills a line.
            std::wstring line;
            std::size_t at = 0;
            while (at < paragraph.size()) {
                std::size_t wordEnd = paragraph.find(L' ', at);
                if (wordEnd == std::wstring_view::npos)
                    wordEnd = paragraph.size();
                std::wstring_view word = paragraph.substr(at, wordEnd - at);
                std::wstring candidate = line.empty() ? std::wstring(word) : line + L' ' + std::wstring(word);
                if (measure(candidate) <= width) {
                    line = std::move(candidate);
                } else if (!line.empty()) {
                    result.push_back(std::move(line));
                    line.clear();
                    continue;  // the same word starts the next line
                } else {
                    // At least one character is taken even if it is too wide, otherwise the loop
                    // would never advance. If three characters fit, "abcdefgh" becomes "abc",
                    // "def", and "gh" starts a line that further words may join.
                    std::size_t fits = 1;
                    while (fits < word.size() && measure(word.substr(0, fits + 1)) <= width)
                        ++fits;
                    result.emplace_back(word.substr(0, fits));
                    at += fits;
                    continue;
                }
                at = wordEnd;
                while (at < paragraph.size() && paragraph[at] == L' ')
                    ++at;
            }
            // When a cut word ended exactly with the paragraph, line is empty and must not add a
            // blank line.
            if (!line.empty() || result.empty())
                result.push_back(std::move(line));
        }
        if (end == std::wstring_view::npos)
            return result;
        text.remove_prefix(end + 1);
    }
}

namespace {
// Mixes the three 8-bit channels separately; adding 127 rounds the division. Alpha 255 gives
// exactly the upper colour, and black over white at 128 gives 32512 / 255 = 127 per channel.
platform::ColorRef blend(platform::ColorRef under, platform::ColorRef over, unsigned alpha) {
    platform::ColorRef out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned a = (under >> shift) & 0xFF;
        unsigned b = (over >> shift) & 0xFF;
        out |= platform::ColorRef((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    }
    return out;
}

// Rectangles that do not meet give a width or height of 0, never a negative one; draw() relies on
// this for its early return.
platform::Rect intersect(platform::Rect a, platform::Rect b) {
    int left = std::max(a.x, b.x);
    int top = std::max(a.y, b.y);
    int right = std::min(a.x + a.width, b.x + b.width);
    int bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}
}  // namespace

void ScreenFont::draw(Image& image, platform::Rect box, std::wstring_view text, platform::ColorRef color,
                      TextLayout layout, std::optional<platform::Rect> clip) {
    // Clipping limits only the pixels touched; lines are still broken and aligned by box, so a
    // narrower clip does not shift the text.
    platform::Rect area = intersect(intersect(clip.value_or(box), box), {0, 0, image.width, image.height});
    if (area.width == 0 || area.height == 0)
        return;
    std::vector<std::wstring> shown = lines(text, box.width, layout.wrap);
    int height = int(shown.size()) * lineHeight_;
    // Text taller than the box gets a negative offset and loses lines evenly at top and bottom.
    int top = layout.vertical == TextVertical::Middle ? box.y + (box.height - height) / 2 : box.y;
    for (std::size_t n = 0; n < shown.size(); ++n) {
        int lineTop = top + int(n) * lineHeight_;
        if (lineTop >= area.y + area.height)
            break;
        if (lineTop + lineHeight_ <= area.y)
            continue;
        int baseline = lineTop + ascent_;
        int x = layout.align == TextAlign::Centre ? box.x + (box.width - measure(shown[n])) / 2 : box.x;
        long pen = long(x) * 64;
        unsigned previous = 0;
        for (wchar_t c : shown[n]) {
            char32_t code = shownCharacter(c);
            if (code == 0)
                continue;
            const Glyph& g = glyph(code);
            pen += kerning(previous, g.glyphIndex);
            previous = g.glyphIndex;
            // Only the pixel position is rounded; pen keeps its fraction for the next glyph.
            int left = int((pen + 32) / 64) + g.left;
            int rowTop = baseline - g.top;
            for (int row = 0; row < g.rows; ++row) {
                int py = rowTop + row;
                if (py < area.y || py >= area.y + area.height)
                    continue;
                for (int column = 0; column < g.width; ++column) {
                    int px = left + column;
                    unsigned alpha = g.coverage[std::size_t(row) * std::size_t(g.width) + std::size_t(column)];
                    // Together with the row test above, this keeps every access inside the image,
                    // since area was cut to its bounds.
                    if (alpha == 0 || px < area.x || px >= area.x + area.width)
                        continue;
                    image.set(px, py, blend(image.at(px, py), color, alpha));
                }
            }
            pen += g.advance;
        }
    }
}

}  // namespace cwx::device
