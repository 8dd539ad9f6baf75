#pragma once
// The text of the shell's screens, in the interface font's size at the screen's DPI.
#include <string_view>

#include "device/screen/Image.h"

namespace cwx::device {

enum class ShellAlign { Left, Centre, Right };

class ShellText {
public:
    explicit ShellText(int dpi);
    [[nodiscard]] int lineHeight() const { return lineHeight_; }
    [[nodiscard]] int measure(std::wstring_view text) const;
    // One line inside box, cut at its right edge.
    void draw(Image& image, platform::Rect box, std::wstring_view text, platform::ColorRef color, ShellAlign align) const;

private:
    int scale_;
    int lineHeight_;
};

}  // namespace cwx::device
