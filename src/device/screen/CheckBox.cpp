/*
 * Turns taps and key presses into check box clicks, and draws and dumps the box from the
 * ControlView it is handed. Space and Return go through the same path as a tap, so state, focus
 * and notification change in one fixed order. Painting takes one of two routes: push-like boxes
 * are drawn as a filled button and return early, the others as a small square with a label beside
 * it.
 */
#include "device/screen/CheckBox.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "device/screen/ControlPainter.h"

namespace cwx::device {

using platform::ColorRef;
using platform::Rect;

// The low four bits of a button style hold one number, its type, so they are compared as a whole;
// testing single bits would mix up types that share them.
bool CheckBox::automatic(const ScreenControl& control) {
    return (control.style & 0xF) == platform::BS_AUTOCHECKBOX;
}

void CheckBox::tap(ControlHost& host, platform::Hwnd handle) const {
    ScreenControl* control = host.find(handle);
    if (!control)
        return;
    // The flip comes before BN_CLICKED goes out, so a handler that reads the state sees the new
    // one. A box that is not automatic keeps its state here and just reports the click.
    if (automatic(*control))
        control->check = control->check == platform::BST_CHECKED ? platform::BST_UNCHECKED : platform::BST_CHECKED;
    host.setFocus(handle);
    host.command(handle, platform::BN_CLICKED);
}

bool CheckBox::key(ControlHost& host, platform::Hwnd handle, std::uint8_t virtualKey) const {
    if (virtualKey != platform::VK_RETURN && virtualKey != platform::VK_SPACE)
        return false;
    tap(host, handle);
    return true;
}

void CheckBox::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    ColorRef ink = view.enabled ? painter.colors().text : ControlPainter::greyText;
    ColorRef background = painter.colors().background;
    Image& image = painter.image();
    int scale = painter.scale();
    bool checked = view.check == platform::BST_CHECKED;
    if (view.style & platform::BS_PUSHLIKE) {
        // A toggle drawn as a push button: pressed ones are filled with the text colour.
        image.fill(view.rect, checked ? ink : background);
        image.frame(view.rect, ink);
        painter.text(view.rect, view.text, ControlPainter::Align::Centre, checked ? background : ink);
        if (view.focused)
            painter.focusMark({view.rect.x + 2, view.rect.y + 2, view.rect.width - 4, view.rect.height - 4},
                              checked ? background : ink);
        return;
    }
    image.fill(view.rect, background);
    // At scale 1 in a 20 pixel high rectangle the square is 11 pixels and starts (20 - 11) / 2 = 4
    // pixels down; a lower control shrinks it.
    int box = std::min(11 * scale, view.rect.height);
    Rect square{view.rect.x, view.rect.y + (view.rect.height - box) / 2, box, box};
    image.fill(square, view.enabled ? ControlPainter::white : ControlPainter::face);
    image.frame(square, ControlPainter::fieldBorder);
    // The mark is inset equally on each side: at scale 1 by 3 pixels, leaving 11 - 6 = 5.
    if (checked)
        image.fill({square.x + 2 * scale + 1, square.y + 2 * scale + 1, box - 4 * scale - 2, box - 4 * scale - 2},
                   ControlPainter::black);
    Rect label{square.x + box + 2 * scale, view.rect.y, view.rect.width - box - 2 * scale, view.rect.height};
    if (view.focused)
        painter.focusMark(label, ink);
    // Without a font the label falls through to the single-line call below.
    if (painter.font() && (view.style & platform::BS_MULTILINE)) {
        // A multi-line check box breaks its label between words; the lines stand centred beside the box.
        Rect inner{label.x + 2, label.y, std::max(0, label.width - 4), label.height};
        painter.font()->draw(image, inner, view.text, ink, TextLayout{TextAlign::Left, TextVertical::Middle, true});
        return;
    }
    painter.text(label, view.text, ControlPainter::Align::Left, ink);
}

void CheckBox::dump(nlohmann::json& out, const ControlView& view) const {
    out["checked"] = view.check == platform::BST_CHECKED;
}

}  // namespace cwx::device
