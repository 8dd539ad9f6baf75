#pragma once
#include <string_view>
#include <vector>

#include "device/screen/DeviceUi.h"
#include "device/screen/Image.h"
#include "device/screen/ScreenFont.h"

namespace cwx::device {

// Draws controls as they show into a dialog's image: only from what a ControlView tells, so
// drawing stays apart from the controls' model. Buttons, check boxes, group boxes and static
// texts take the dialog's colours; edit fields, lists, trees and pickers the system's (black
// on white). Text is drawn with the screen font; without one (a device without the font
// installed) as one solid cell per character, so that positions and colours still show.
class ControlPainter {
public:
    // font: borrowed, may be null.
    ControlPainter(Image& image, platform::ColorScheme colors, int scale, ScreenFont* font = nullptr);
    // pictures: a tree view's picture list.
    void paint(const ControlView& control, const std::vector<Image>& pictures);

    // An open combo box's list, drawn after every control since it lies over them.
    void dropDown(const ControlView& control);

    enum class Align { Left, Centre };
    // One line of text inside rect, vertically centred, cut at its right edge.
    void text(platform::Rect rect, std::wstring_view text, Align align, platform::ColorRef color);

private:
    void button(const ControlView& control, platform::ColorRef ink);
    void checkBox(const ControlView& control, platform::ColorRef ink);
    void combo(const ControlView& control);
    void edit(const ControlView& control);
    void list(const ControlView& control);
    void tree(const ControlView& control, const std::vector<Image>& pictures);

    Image& image_;
    platform::ColorScheme colors_;
    int scale_;
    ScreenFont* font_;
};

// Copies the picture to (x, y), leaving out pure magenta.
void drawTransparent(Image& image, const Image& picture, int x, int y);

}  // namespace cwx::device
