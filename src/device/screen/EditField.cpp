/*
 * Gives edit controls their behaviour on top of EditModel, which holds each control's text and
 * flags. Text that is typed or set by the program goes into the model first; then the host is told
 * through syncTitle and an EN_* command. For output, describe copies the model's state into a
 * ControlView, and paint and dump work from that view without touching the control.
 */
#include "device/screen/EditField.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "device/core/DeviceText.h"
#include "device/screen/ControlPainter.h"

namespace cwx::device {

using platform::Hwnd;
using platform::Rect;

namespace {
// The height of a line of a multi-line field at 96 DPI.
constexpr int kLineHeight = 13;

// Null also when the handle names a control of another kind, so callers check before they touch
// the edit model.
ScreenControl* editOf(ControlHost& host, Hwnd handle) {
    ScreenControl* control = host.find(handle);
    return control && control->kind == platform::ControlKind::Edit ? control : nullptr;
}
}  // namespace

void EditField::create(ScreenControl& control, std::wstring_view text) const {
    control.edit = EditModel((control.style & platform::ES_MULTILINE) ? EditModel::Lines::Multi : EditModel::Lines::Single);
    // Filled through the model directly, so creating a field sends no EN_CHANGE, unlike setText
    // below.
    control.edit.setText(text);
    if (control.style & platform::ES_PASSWORD)
        control.edit.setPasswordChar(L'*');
}

std::wstring EditField::shownText(const ScreenControl& control) const { return control.edit.shown(); }

std::wstring EditField::text(const ScreenControl& control) const { return control.edit.text(); }

void EditField::setText(ControlHost& host, Hwnd handle, std::wstring_view text) const {
    ScreenControl* control = editOf(host, handle);
    if (!control)
        return;
    control->edit.setText(text);
    host.syncTitle(handle);
    // The model has already cleared the modified flag, so a handler of this EN_CHANGE finds the
    // field unmodified; after typing it finds it modified.
    host.command(handle, platform::EN_CHANGE);
}

void EditField::tap(ControlHost& host, Hwnd handle) const { host.setFocus(handle); }

bool EditField::type(ControlHost& host, Hwnd handle, wchar_t character) const {
    ScreenControl* control = editOf(host, handle);
    if (!control)
        return false;
    auto typed = control->edit.type(character);
    if (typed == EditModel::Typed::AtLimit) {
        host.command(handle, platform::EN_MAXTEXT);
    } else if (typed == EditModel::Typed::Changed) {
        int lineHeight = kLineHeight * host.scale();
        // Four pixels of the height are kept free: a field 30 high at scale 1 holds (30 - 4) / 13
        // = 2 lines. A field too low for one line still counts as one.
        control->edit.scrollToEnd(std::max(1, (control->rect.height - 4) / lineHeight));
        host.syncTitle(handle);
        host.command(handle, platform::EN_CHANGE);
    }
    // A character refused at the limit still counts as taken; an ignored one, such as a line break
    // in a single-line field, returns false so that the caller can treat it as a key.
    return typed != EditModel::Typed::Ignored;
}

void EditField::focusChanged(ControlHost& host, Hwnd handle, bool gained) const {
    host.command(handle, gained ? platform::EN_SETFOCUS : platform::EN_KILLFOCUS);
}

void EditField::describe(const ScreenControl& control, ControlView& view) const {
    view.modified = control.edit.modified;
    view.limit = control.edit.limit();
    view.passwordChar = control.edit.passwordChar();
    view.firstVisibleLine = control.edit.firstVisibleLine();
}

void EditField::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    Image& image = painter.image();
    platform::ColorRef ink = view.enabled ? ControlPainter::black : ControlPainter::greyText;
    image.fill(view.rect, view.enabled ? ControlPainter::white : ControlPainter::face);
    if (view.style & platform::WS_BORDER)
        image.frame(view.rect, ControlPainter::fieldBorder);
    auto align = (view.style & platform::ES_CENTER) ? ControlPainter::Align::Centre : ControlPainter::Align::Left;
    bool caret = view.focused && view.enabled;
    if (!(view.style & platform::ES_MULTILINE)) {
        painter.text(view.rect, view.text, align, ink);
        if (caret)
            painter.caret(view.rect, view.text, align, ink);
        return;
    }
    int lineHeight = kLineHeight * painter.scale();
    int line = 0;
    std::size_t start = 0;
    // The <= lets an empty last line through: for "a\n" the second round starts at 2, the text's
    // size, and puts the caret on that blank line.
    while (start <= view.text.size()) {
        std::size_t end = view.text.find(L'\n', start);
        std::wstring_view shown =
            std::wstring_view(view.text).substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        int row = line - view.firstVisibleLine;
        Rect place{view.rect.x, view.rect.y + 2 + row * lineHeight, view.rect.width, lineHeight};
        // Only whole lines are drawn: at scale 1 in a height of 30, row 1 ends at 2 + 2 * 13 = 28
        // and fits, while row 2 would end at 41.
        bool inView = row >= 0 && 2 + (row + 1) * lineHeight <= view.rect.height;
        if (inView)
            painter.text(place, shown, align, ink);
        if (end == std::wstring::npos) {
            // The caret stays at the end of the text.
            if (caret && inView)
                painter.caret(place, shown, align, ink);
            break;
        }
        start = end + 1;
        ++line;
    }
}

void EditField::dump(nlohmann::json& out, const ControlView& view) const {
    out["modified"] = view.modified;
    out["limit"] = view.limit;
    // Without a password character the value is an empty string, not a NUL character.
    out["passwordChar"] = view.passwordChar == 0 ? "" : toUtf8(std::wstring(1, view.passwordChar));
    out["firstVisibleLine"] = view.firstVisibleLine;
}

}  // namespace cwx::device
