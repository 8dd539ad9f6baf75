#pragma once
#include <string_view>
#include <vector>

#include "device/screen/Image.h"
#include "device/screen/ScreenControl.h"
#include "device/screen/ScreenFont.h"

namespace cwx::device {

// Draws controls as they show into a dialog's image, only from what a ControlView tells, so
// that drawing stays apart from the controls' model: each kind draws itself (ControlClass)
// with the pieces this painter offers. Buttons, check boxes, group boxes and static texts take
// the dialog's colours; edit fields, lists, trees and pickers the system's (black on white).
// Text is drawn with the screen font; without one (a device without the font installed) as one
// solid cell per character, so that positions and colours still show.
class ControlPainter {
public:
    // font: borrowed, may be null.
    ControlPainter(Image& image, platform::ColorScheme colors, int scale, ScreenFont* font = nullptr);
    // pictures: a tree view's picture list.
    void paint(const ControlView& control, const std::vector<Image>& pictures);
    // What lies over every control (an open list), drawn after them all.
    void paintOverlay(const ControlView& control);

    // The system's colours of fields and lists.
    static constexpr platform::ColorRef white = 0xFFFFFF;
    static constexpr platform::ColorRef black = 0x000000;
    static constexpr platform::ColorRef greyText = 0x808080;
    static constexpr platform::ColorRef fieldBorder = 0x404040;
    static constexpr platform::ColorRef selection = 0x6A240A;  // the system's highlight, dark blue
    static constexpr platform::ColorRef face = 0xD8D8D8;       // list headers, scroll bars, disabled fields

    [[nodiscard]] Image& image() { return image_; }
    [[nodiscard]] platform::ColorScheme colors() const { return colors_; }
    [[nodiscard]] int scale() const { return scale_; }
    [[nodiscard]] ScreenFont* font() { return font_; }

    enum class Align { Left, Centre };
    // One line of text inside rect, vertically centred; text wider than the rect ends
    // in "...".
    void text(platform::Rect rect, std::wstring_view text, Align align, platform::ColorRef color);
    // The width of one line of text as text() draws it.
    [[nodiscard]] int textWidth(std::wstring_view text);
    // A caret after one line of text drawn by text() in the same rect.
    void caret(platform::Rect rect, std::wstring_view text, Align align, platform::ColorRef color);
    // The mark of the control with the keyboard focus: a dotted frame just inside rect.
    void focusMark(platform::Rect rect, platform::ColorRef color);
    // A small triangle pointing up or down, centred in rect.
    void arrow(platform::Rect rect, bool up, platform::ColorRef color);
    // A vertical scroll bar: its arrows, the track between them and the thumb.
    void scrollBar(platform::Rect bar, platform::Rect up, platform::Rect down, platform::Rect thumb);
    // Text broken between words to fit the rect's width, from its top or centred vertically.
    void wrappedText(platform::Rect rect, std::wstring_view text, TextLayout layout, platform::ColorRef color);

private:
    Image& image_;
    platform::ColorScheme colors_;
    int scale_;
    ScreenFont* font_;
};

// The width of one line of text drawn with the font, or without one as ControlPainter does.
[[nodiscard]] int lineWidth(ScreenFont* font, std::wstring_view text);

// Copies the picture to (x, y), each pixel `scale` times in both directions, leaving out pure
// magenta.
void drawTransparent(Image& image, const Image& picture, int x, int y, int scale = 1);

}  // namespace cwx::device
