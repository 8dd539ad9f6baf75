#pragma once
// The text of the shell's screens, in the screen font at the screen's DPI.
#include <string_view>

#include "device/screen/Image.h"

namespace cwx::device {

class ScreenFont;

enum class ShellAlign { Left, Centre, Right };

class ShellText {
public:
    // font: borrowed, may be null (a device without the font installed): then each character
    // shows as one solid cell, so that places and colours still show.
    ShellText(ScreenFont* font, int dpi);
    [[nodiscard]] int lineHeight() const { return lineHeight_; }
    [[nodiscard]] int measure(std::wstring_view text) const;
    // One line inside box, vertically centred, cut at the box's edges.
    void draw(Image& image, platform::Rect box, std::wstring_view text, platform::ColorRef color, ShellAlign align) const;

private:
    ScreenFont* font_;
    int scale_;
    int lineHeight_;
};

}  // namespace cwx::device
