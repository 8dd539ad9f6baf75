#include "device/shell/ShellText.h"

namespace cwx::device {

namespace {
// One solid cell per character until the screen's font painter draws real glyphs.
constexpr int kCellWidth = 6;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
}  // namespace

ShellText::ShellText(int dpi) : scale_(dpi >= 192 ? 2 : 1), lineHeight_(11 * scale_) {}

int ShellText::measure(std::wstring_view text) const { return int(text.size()) * kCellWidth * scale_; }

void ShellText::draw(Image& image, platform::Rect box, std::wstring_view text, platform::ColorRef color,
                     ShellAlign align) const {
    int width = measure(text);
    int x = align == ShellAlign::Left ? box.x : align == ShellAlign::Centre ? box.x + (box.width - width) / 2
                                                                              : box.x + box.width - width;
    int y = box.y + (lineHeight_ - kGlyphHeight * scale_) / 2;
    for (wchar_t c : text) {
        if (c != L' ' && x >= box.x && x + kGlyphWidth * scale_ <= box.x + box.width)
            image.fill({x, y, kGlyphWidth * scale_, kGlyphHeight * scale_}, color);
        x += kCellWidth * scale_;
    }
}

}  // namespace cwx::device
