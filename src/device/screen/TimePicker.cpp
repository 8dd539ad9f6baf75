/*
 * Turns taps and keys into changes of the control's time model and paints the result. Stepping and
 * typing first change the model, then refresh the window title and notify the dialog. That
 * notification may destroy the control, so handlers look it up by handle and do not touch the
 * pointer afterwards. Hit testing and painting share the same arrow geometry, and both find the
 * hour and minute by the first colon in the shown text.
 */
#include "device/screen/TimePicker.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "device/core/DeviceText.h"
#include "device/screen/ControlPainter.h"

namespace cwx::device {

using platform::Hwnd;
using platform::Point;
using platform::Rect;

namespace {
// The width of the arrows at 96 DPI.
constexpr int kArrowWidth = 11;

// Gives nullptr both for a control that is gone and for one of another kind, so callers need a
// single test.
ScreenControl* pickerOf(ControlHost& host, Hwnd handle) {
    ScreenControl* control = host.find(handle);
    return control && control->kind == platform::ControlKind::TimePicker ? control : nullptr;
}

// The arrows take at most half the control: at scale 1 a width of 60 gives 11 pixels starting at
// offset 49, a width of 16 gives 8.
Rect arrowsOf(Rect rect, int scale) {
    int width = std::min(rect.width / 2, kArrowWidth * scale);
    return {rect.x + rect.width - width, rect.y, width, rect.height};
}

// The text's left edge, as the painter lays a line out.
constexpr int kTextInset = 2;

// The title is synced first, so it already shows the new time when the dialog handles the
// notification. Use no ScreenControl pointer from before this call.
void changed(ControlHost& host, Hwnd handle) {
    host.syncTitle(handle);
    host.notify(handle, {0, platform::DTN_DATETIMECHANGE});
}

void step(ControlHost& host, Hwnd handle, int steps) {
    ScreenControl* control = pickerOf(host, handle);
    if (!control)
        return;
    control->time.step(steps);
    changed(host, handle);
}
}  // namespace

// The initial text is ignored. Tapping and highlighting expect the hour before the first colon and
// the minute after it, as in this format.
void TimePicker::create(ScreenControl& control, std::wstring_view) const { control.time.format = L"H:mm:ss"; }

std::wstring TimePicker::shownText(const ScreenControl& control) const { return control.time.shown(); }

// Digits still being typed are not included; they reach the view through describe().
std::wstring TimePicker::text(const ScreenControl& control) const { return control.time.shown(); }

void TimePicker::tap(ControlHost& host, Hwnd handle) const { host.setFocus(handle); }

void TimePicker::tapAt(ControlHost& host, Hwnd handle, Point point) const {
    host.setFocus(handle);
    ScreenControl* control = pickerOf(host, handle);
    if (!control)
        return;
    Rect arrows = arrowsOf(control->rect, host.scale());
    if (contains(arrows, point)) {
        // The upper half steps forward, the lower back. With a height of 21, offsets 0 to 9 go up
        // and 10 to 20 down, the same split paint() draws.
        step(host, handle, point.y < arrows.y + arrows.height / 2 ? 1 : -1);
        return;
    }
    // Left of the colon's middle is the hour, right of it the minute.
    std::wstring shown = control->time.shown();
    std::size_t colon = shown.find(L':');
    int split = control->rect.x + kTextInset * 2 +
                (colon == std::wstring::npos ? 0 : host.textWidth(std::wstring_view(shown).substr(0, colon + 1)));
    control->time.endTyping();
    control->time.field = point.x < split ? 0 : 1;
}

bool TimePicker::type(ControlHost& host, Hwnd handle, wchar_t character) const {
    ScreenControl* control = pickerOf(host, handle);
    // Line ends, tabs and blanks are reported as not handled. Other characters count as handled
    // even if the model rejects them; the dialog hears only of those that set a time.
    if (!control || character == L'\n' || character == L'\r' || character == L'\t' || character == L' ')
        return false;
    if (control->time.type(character))
        changed(host, handle);
    return true;
}

bool TimePicker::key(ControlHost& host, Hwnd handle, std::uint8_t virtualKey) const {
    ScreenControl* control = pickerOf(host, handle);
    if (!control)
        return false;
    switch (virtualKey) {
    case platform::VK_UP: step(host, handle, 1); return true;
    case platform::VK_DOWN: step(host, handle, -1); return true;
    case platform::VK_LEFT:
    case platform::VK_RIGHT: {
        int field = virtualKey == platform::VK_LEFT ? 0 : 1;
        // An arrow key towards the part already chosen is reported as not handled.
        if (control->time.field == field)
            return false;
        control->time.endTyping();
        control->time.field = field;
        return true;
    }
    // Return ends the typing but is still reported as not handled.
    case platform::VK_RETURN: control->time.endTyping(); return false;
    default: return false;
    }
}

// Runs for gaining and for losing the focus alike.
void TimePicker::focusChanged(ControlHost& host, Hwnd handle, bool) const {
    if (ScreenControl* control = pickerOf(host, handle))
        control->time.endTyping();
}

void TimePicker::describe(const ScreenControl& control, ControlView& view) const {
    view.timeField = control.time.field;
    view.typed = control.time.typed();
}

void TimePicker::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    Image& image = painter.image();
    int scale = painter.scale();
    platform::ColorRef ink = view.enabled ? ControlPainter::black : ControlPainter::greyText;
    image.fill(view.rect, view.enabled ? ControlPainter::white : ControlPainter::face);
    image.frame(view.rect, ControlPainter::fieldBorder);
    Rect arrows = arrowsOf(view.rect, scale);
    Rect text{view.rect.x, view.rect.y, view.rect.width - arrows.width, view.rect.height};
    Rect up{arrows.x, arrows.y, arrows.width, arrows.height / 2};
    // Takes the remaining height, so an odd pixel goes to the lower button and no gap is left.
    Rect down{arrows.x, arrows.y + up.height, arrows.width, arrows.height - up.height};
    for (Rect button : {up, down}) {
        image.fill(button, ControlPainter::face);
        image.frame(button, ControlPainter::fieldBorder);
    }
    painter.arrow(up, true, ink);
    painter.arrow(down, false, ink);
    if (!view.typed.empty()) {
        // What is being typed shows as typed, with the caret after it.
        painter.text(text, view.typed, ControlPainter::Align::Left, ink);
        painter.caret(text, view.typed, ControlPainter::Align::Left, ink);
        return;
    }
    if (view.focused && view.enabled) {
        // The part the arrows change is highlighted.
        std::size_t colon = view.text.find(L':');
        std::wstring_view shown(view.text);
        std::wstring_view before = view.timeField == 0 || colon == std::wstring::npos ? std::wstring_view() : shown.substr(0, colon + 1);
        // For "9:05:30" the hour part is "9"; for the minute, end is 4 and the part is "05".
        // Without a colon, colon + 1 wraps to 0, so the substr calls stay in range, and the test
        // below falls through to plain text.
        std::size_t end = view.timeField == 0 ? colon : shown.find(L':', colon + 1);
        std::wstring_view part = view.timeField == 0 ? shown.substr(0, colon)
                                                     : shown.substr(colon + 1, end == std::wstring::npos ? std::wstring::npos : end - colon - 1);
        if (colon != std::wstring::npos) {
            int left = text.x + kTextInset + (before.empty() ? 0 : painter.textWidth(before));
            int width = painter.textWidth(part);
            image.fill({left, text.y + 3 * scale, width, text.height - 6 * scale}, ControlPainter::selection);
            painter.text(text, view.text, ControlPainter::Align::Left, ink);
            // The highlighted part again, light on the highlight.
            painter.text({left - kTextInset, text.y, width + 2 * kTextInset, text.height}, part, ControlPainter::Align::Left,
                         ControlPainter::white);
            return;
        }
    }
    painter.text(text, view.text, ControlPainter::Align::Left, ink);
}

// JSON strings must be UTF-8, so the wide text is converted.
void TimePicker::dump(nlohmann::json& out, const ControlView& view) const {
    out["field"] = view.timeField == 0 ? "hour" : "minute";
    out["typed"] = toUtf8(view.typed);
}

}  // namespace cwx::device
