/*
 * Draws a group box as a one-pixel outline in the painter's text colour, leaving the inside
 * untouched.
 */
#include "device/screen/GroupBox.h"

#include "device/screen/ControlPainter.h"

namespace cwx::device {

void GroupBox::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    painter.image().frame(view.rect, painter.colors().text);
}

}  // namespace cwx::device
