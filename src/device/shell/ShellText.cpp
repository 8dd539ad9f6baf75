/*
 * Measures and draws one line of text in a box, through the screen font when there is one and
 * otherwise as a row of solid cells scaled by the DPI. Placing and cutting follow the same box in
 * both ways.
 */
#include "device/shell/ShellText.h"

#include "device/screen/ScreenFont.h"

namespace cwx::device {

namespace {
// Without the font: one solid cell per character.
constexpr int kCellWidth = 6;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
}  // namespace

ShellText::ShellText(ScreenFont* font, int dpi)
    : font_(font), scale_(dpi >= 192 ? 2 : 1), lineHeight_(font ? font->lineHeight() : 11 * scale_) {}

// Without the font each character, spaces included, advances 6 pixels times the scale: "12:45" is
// 30 wide at 96 DPI and 60 from 192 DPI on.
int ShellText::measure(std::wstring_view text) const {
    return font_ ? font_->measure(text) : int(text.size()) * kCellWidth * scale_;
}

void ShellText::draw(Image& image, platform::Rect box, std::wstring_view text, platform::ColorRef color,
                     ShellAlign align) const {
    if (font_) {
        // The font aligns left and centre; a right-aligned line starts where it ends at the edge.
        platform::Rect at = box;
        // A line wider than the box starts left of it; the original box, passed on as the last
        // argument, is still the limit for cutting.
        if (align == ShellAlign::Right) {
            int width = font_->measure(text);
            at.x = box.x + box.width - width;
            at.width = width;
        }
        font_->draw(image, at, text, color,
                    TextLayout{align == ShellAlign::Centre ? TextAlign::Centre : TextAlign::Left, TextVertical::Middle,
                               false},
                    box);
        return;
    }
    int width = measure(text);
    int x = align == ShellAlign::Left ? box.x : align == ShellAlign::Centre ? box.x + (box.width - width) / 2
                                                                              : box.x + box.width - width;
    int y = box.y + (box.height - kGlyphHeight * scale_) / 2;
    for (wchar_t c : text) {
        // A cell that would cross an edge is left out whole, but x still advances, so later
        // characters keep their places.
        if (c != L' ' && x >= box.x && x + kGlyphWidth * scale_ <= box.x + box.width)
            image.fill({x, y, kGlyphWidth * scale_, kGlyphHeight * scale_}, color);
        x += kCellWidth * scale_;
    }
}

}  // namespace cwx::device
