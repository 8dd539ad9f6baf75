/*
 * Draws the building blocks from which the kinds of control put themselves together: single lines
 * and wrapped text, caret, focus mark, arrows and scroll bars. paint() and paintOverlay() pass the
 * view on to its kind, which calls back into this painter. Measuring and drawing share the same
 * cutting of long text, so that a caret lands where the text ends. Without a font, widths are
 * counted in fixed cells.
 */
#include "device/screen/ControlPainter.h"

#include <algorithm>

#include "device/screen/ControlClass.h"

namespace cwx::device {

using platform::ColorRef;
using platform::Rect;

namespace {
constexpr ColorRef kMagenta = 0xFF00FF;
// One character cell of the text drawn without a font.
constexpr int kCellWidth = 6;
// One pixel narrower than the cell, which leaves a gap between neighbouring characters.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
}  // namespace

// With scale 2 and x = 10, the picture's pixel in column 1 fills columns 12 and 13 of the image.
void drawTransparent(Image& image, const Image& picture, int x, int y, int scale) {
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px)
            if (picture.at(px, py) != kMagenta)
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        image.set(x + px * scale + sx, y + py * scale + sy, picture.at(px, py));
}

// The image is kept by reference and the font by pointer, so both must outlive the painter.
ControlPainter::ControlPainter(Image& image, platform::ColorScheme colors, int scale, ScreenFont* font)
    : image_(image), colors_(colors), scale_(scale), font_(font) {}

void ControlPainter::paint(const ControlView& control, const std::vector<Image>& pictures) {
    controlClass(control.kind).paint(*this, control, pictures);
}

void ControlPainter::paintOverlay(const ControlView& control) { controlClass(control.kind).paintOverlay(*this, control); }

int lineWidth(ScreenFont* font, std::wstring_view text) {
    return font ? font->measure(text) : int(text.size()) * kCellWidth;
}

namespace {
int widthOf(ScreenFont* font, std::wstring_view text) { return lineWidth(font, text); }

// The text as it fits in the width: whole, or cut and ended with "...".
std::wstring fitted(ScreenFont* font, std::wstring_view text, int width) {
    if (widthOf(font, text) <= width)
        return std::wstring(text);
    std::wstring cut(text);
    // The dots are measured along with the text. Without a font, a width of 40 leaves three
    // characters and the dots: 6 cells, 36 pixels. If even the dots are too wide, they are
    // returned alone.
    while (!cut.empty() && widthOf(font, cut + L"...") > width)
        cut.pop_back();
    // Spaces at the cut go too, so that the dots follow a word directly.
    while (!cut.empty() && cut.back() == L' ')
        cut.pop_back();
    return cut + L"...";
}

// The rect a line of text is laid out in: two pixels in from either side.
Rect innerOf(Rect rect) { return {rect.x + 2, rect.y, std::max(0, rect.width - 4), rect.height}; }
}  // namespace

void ControlPainter::text(Rect rect, std::wstring_view text, Align align, ColorRef color) {
    Rect inner = innerOf(rect);
    std::wstring shown = fitted(font_, text, inner.width);
    if (font_) {
        font_->draw(image_, inner, shown, color,
                    TextLayout{align == Align::Centre ? TextAlign::Centre : TextAlign::Left, TextVertical::Middle, false});
        return;
    }
    int width = int(shown.size()) * kCellWidth;
    int x = align == Align::Centre ? rect.x + (rect.width - width) / 2 : rect.x + 2;
    int y = rect.y + std::max(0, (rect.height - kGlyphHeight) / 2);
    for (wchar_t c : shown) {
        // A cell that would cross the rect's edge is left out but still moves x on, which keeps
        // the dots of a very narrow rect from spilling over its neighbours.
        if (c != L' ' && x >= rect.x && x + kGlyphWidth <= rect.x + rect.width)
            image_.fill({x, y, kGlyphWidth, kGlyphHeight}, color);
        x += kCellWidth;
    }
}

int ControlPainter::textWidth(std::wstring_view text) { return widthOf(font_, text); }

// Measures the text as text() would cut it, so the caret of an overlong text stands after the
// dots.
void ControlPainter::caret(Rect rect, std::wstring_view text, Align align, ColorRef color) {
    Rect inner = innerOf(rect);
    int width = widthOf(font_, fitted(font_, text, inner.width));
    int x = align == Align::Centre ? inner.x + (inner.width - width) / 2 + width : inner.x + width;
    // Text that fills the width would push the caret out of the inner rect; this holds it at the
    // right edge.
    x = std::min(x, inner.x + inner.width - scale_);
    int height = std::min(rect.height - 4, font_ ? font_->lineHeight() : kGlyphHeight + 2);
    image_.fill({x, rect.y + (rect.height - height) / 2, scale_, height}, color);
}

void ControlPainter::focusMark(Rect rect, ColorRef color) {
    // Every other pixel along the edges.
    for (int x = rect.x; x < rect.x + rect.width; x += 2) {
        image_.set(x, rect.y, color);
        image_.set(x, rect.y + rect.height - 1, color);
    }
    for (int y = rect.y; y < rect.y + rect.height; y += 2) {
        image_.set(rect.x, y, color);
        image_.set(rect.x + rect.width - 1, y, color);
    }
}

// Stacks one-pixel rows that widen or narrow by two. With scale 1 and a rect 15 wide, half is 3
// and the rows of an upward arrow are 2, 4 and 6 pixels wide; a downward one has them reversed.
void ControlPainter::arrow(Rect rect, bool up, ColorRef color) {
    int half = std::max(1, std::min(3 * scale_, rect.width / 2 - scale_));
    int top = rect.y + rect.height / 2 - half / 2;
    for (int row = 0; row < half; ++row) {
        int indent = up ? half - 1 - row : row;
        image_.fill({rect.x + rect.width / 2 - half + indent, top + row, 2 * (half - indent), 1}, color);
    }
}

// The bar is filled first, because the buttons and the thumb are drawn on top of it.
void ControlPainter::scrollBar(Rect bar, Rect up, Rect down, Rect thumb) {
    image_.fill(bar, 0xF0F0F0);
    for (Rect button : {up, down}) {
        image_.fill(button, face);
        image_.frame(button, fieldBorder);
    }
    arrow(up, true, black);
    arrow(down, false, black);
    image_.fill(thumb, face);
    image_.frame(thumb, fieldBorder);
}

// Without a font nothing is wrapped: the text becomes one cut line in the middle of the rect,
// whatever vertical placement the layout asks for.
void ControlPainter::wrappedText(Rect rect, std::wstring_view text, TextLayout layout, ColorRef color) {
    if (font_) {
        font_->draw(image_, rect, text, color, layout);
        return;
    }
    this->text(rect, text, layout.align == TextAlign::Centre ? Align::Centre : Align::Left, color);
}

}  // namespace cwx::device
