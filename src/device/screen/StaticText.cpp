/*
 * Fills the area with the dialog's background and lays the text over it, greyed when disabled.
 * With a font loaded the text wraps from the top; without one it goes to the painter's own text
 * routine with the same horizontal alignment.
 */
#include "device/screen/StaticText.h"

#include "device/screen/ControlPainter.h"

namespace cwx::device {

void StaticText::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    platform::ColorRef ink = view.enabled ? painter.colors().text : ControlPainter::greyText;
    painter.image().fill(view.rect, painter.colors().background);
    bool centred = (view.style & platform::SS_CENTER) != 0;
    if (painter.font())
        painter.font()->draw(painter.image(), view.rect, view.text, ink,
                             TextLayout{centred ? TextAlign::Centre : TextAlign::Left, TextVertical::Top, true});
    else
        painter.text(view.rect, view.text, centred ? ControlPainter::Align::Centre : ControlPainter::Align::Left, ink);
}

}  // namespace cwx::device
