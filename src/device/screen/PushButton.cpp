#include "device/screen/PushButton.h"

#include "device/screen/ControlPainter.h"

namespace cwx::device {

void PushButton::tap(ControlHost& host, platform::Hwnd handle) const {
    host.setFocus(handle);
    host.command(handle, platform::BN_CLICKED);
}

void PushButton::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    platform::ColorRef ink = view.enabled ? painter.colors().text : ControlPainter::greyText;
    Image& image = painter.image();
    image.fill(view.rect, painter.colors().background);
    image.frame(view.rect, ink);
    if (view.focused) {
        platform::Rect inner{view.rect.x + 1, view.rect.y + 1, view.rect.width - 2, view.rect.height - 2};
        image.frame(inner, ink);
    }
    painter.text(view.rect, view.text, ControlPainter::Align::Centre, ink);
}

}  // namespace cwx::device
