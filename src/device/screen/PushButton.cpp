/*
 * Gives a tap, Return and Space one path: the focus moves to the button first, then the click goes
 * to the dialog. Painting draws a framed box with centred text, greyed when disabled.
 */
#include "device/screen/PushButton.h"

#include "device/screen/ControlPainter.h"

namespace cwx::device {

void PushButton::tap(ControlHost& host, platform::Hwnd handle) const {
    host.setFocus(handle);
    host.command(handle, platform::BN_CLICKED);
}

bool PushButton::key(ControlHost& host, platform::Hwnd handle, std::uint8_t virtualKey) const {
    if (virtualKey != platform::VK_RETURN && virtualKey != platform::VK_SPACE)
        return false;
    tap(host, handle);
    return true;
}

void PushButton::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    platform::ColorRef ink = view.enabled ? painter.colors().text : ControlPainter::greyText;
    Image& image = painter.image();
    image.fill(view.rect, painter.colors().background);
    image.frame(view.rect, ink);
    // The focus adds a second frame one pixel in and a mark three pixels in; the width and height
    // lose twice the inset (2 and 6) to stay centred.
    if (view.focused) {
        platform::Rect inner{view.rect.x + 1, view.rect.y + 1, view.rect.width - 2, view.rect.height - 2};
        image.frame(inner, ink);
        painter.focusMark({view.rect.x + 3, view.rect.y + 3, view.rect.width - 6, view.rect.height - 6}, ink);
    }
    painter.text(view.rect, view.text, ControlPainter::Align::Centre, ink);
}

}  // namespace cwx::device
