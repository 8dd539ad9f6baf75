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
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
}  // namespace

void drawTransparent(Image& image, const Image& picture, int x, int y) {
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px)
            if (picture.at(px, py) != kMagenta)
                image.set(x + px, y + py, picture.at(px, py));
}

ControlPainter::ControlPainter(Image& image, platform::ColorScheme colors, int scale, ScreenFont* font)
    : image_(image), colors_(colors), scale_(scale), font_(font) {}

void ControlPainter::paint(const ControlView& control, const std::vector<Image>& pictures) {
    controlClass(control.kind).paint(*this, control, pictures);
}

void ControlPainter::paintOverlay(const ControlView& control) { controlClass(control.kind).paintOverlay(*this, control); }

void ControlPainter::text(Rect rect, std::wstring_view text, Align align, ColorRef color) {
    if (font_) {
        Rect inner{rect.x + 2, rect.y, std::max(0, rect.width - 4), rect.height};
        font_->draw(image_, inner, text, color,
                    TextLayout{align == Align::Centre ? TextAlign::Centre : TextAlign::Left, TextVertical::Middle, false});
        return;
    }
    int width = int(text.size()) * kCellWidth;
    int x = align == Align::Centre ? rect.x + (rect.width - width) / 2 : rect.x + 2;
    int y = rect.y + std::max(0, (rect.height - kGlyphHeight) / 2);
    for (wchar_t c : text) {
        if (c != L' ' && x >= rect.x && x + kGlyphWidth <= rect.x + rect.width)
            image_.fill({x, y, kGlyphWidth, kGlyphHeight}, color);
        x += kCellWidth;
    }
}

void ControlPainter::wrappedText(Rect rect, std::wstring_view text, TextLayout layout, ColorRef color) {
    if (font_) {
        font_->draw(image_, rect, text, color, layout);
        return;
    }
    this->text(rect, text, layout.align == TextAlign::Centre ? Align::Centre : Align::Left, color);
}

}  // namespace cwx::device
