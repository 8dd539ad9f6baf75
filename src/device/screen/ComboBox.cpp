#include "device/screen/ComboBox.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "device/core/DeviceText.h"
#include "device/screen/ControlPainter.h"

namespace cwx::device {

using platform::ColorRef;
using platform::Hwnd;
using platform::Rect;

namespace {
ScreenControl* comboOf(ControlHost& host, Hwnd handle) {
    ScreenControl* control = host.find(handle);
    return control && control->kind == platform::ControlKind::ComboBox ? control : nullptr;
}

void open(ControlHost& host, Hwnd handle) {
    ScreenControl* control = comboOf(host, handle);
    if (!control || control->combo.dropped)
        return;
    control->combo.dropped = true;
    host.command(handle, platform::CBN_DROPDOWN);
}

// Closes the list: CBN_SELENDCANCEL when nothing was chosen, then CBN_CLOSEUP.
void closeList(ControlHost& host, Hwnd handle, std::uint32_t ending) {
    ScreenControl* control = comboOf(host, handle);
    if (!control || !control->combo.dropped)
        return;
    control->combo.dropped = false;
    host.command(handle, ending);
    if (comboOf(host, handle))
        host.command(handle, platform::CBN_CLOSEUP);
}
}  // namespace

void ComboBox::create(ScreenControl& control, std::wstring_view text) const {
    control.combo = ComboModel((control.style & platform::CBS_SORT) ? ComboModel::Sorting::Sorted : ComboModel::Sorting::Unsorted,
                               (control.style & 3) == platform::CBS_DROPDOWN ? ComboModel::Field::Editable
                                                                             : ComboModel::Field::ListOnly);
    control.combo.setFieldText(std::wstring(text));
}

std::wstring ComboBox::shownText(const ScreenControl& control) const { return control.combo.fieldText(); }

std::wstring ComboBox::text(const ScreenControl& control) const { return control.combo.fieldText(); }

void ComboBox::setText(ControlHost& host, Hwnd handle, std::wstring_view text) const {
    if (ScreenControl* control = comboOf(host, handle))
        control->combo.setFieldText(std::wstring(text));
    host.syncTitle(handle);
}

void ComboBox::tap(ControlHost& host, Hwnd handle) const {
    host.setFocus(handle);
    ScreenControl* control = comboOf(host, handle);
    if (!control)
        return;
    if (!control->combo.dropped)
        open(host, handle);
    else
        closeList(host, handle, platform::CBN_SELENDCANCEL);
}

void ComboBox::choose(ControlHost& host, Hwnd handle, int position) {
    host.setFocus(handle);
    open(host, handle);
    ScreenControl* control = comboOf(host, handle);
    if (!control)
        return;
    int old = control->combo.selection();
    control->combo.select(position);
    host.syncTitle(handle);
    if (old != position)
        host.command(handle, platform::CBN_SELCHANGE);
    host.command(handle, platform::CBN_SELENDOK);
    if ((control = comboOf(host, handle))) {
        control->combo.dropped = false;
        host.command(handle, platform::CBN_CLOSEUP);
    }
}

bool ComboBox::type(ControlHost& host, Hwnd handle, wchar_t character) const {
    ScreenControl* control = comboOf(host, handle);
    if (!control || !control->combo.editable())
        return false;
    std::wstring field = control->combo.fieldText();
    if (character == L'\b') {
        if (field.empty())
            return true;
        field.pop_back();
    } else if (control->combo.atLimit(field)) {
        return true;
    } else if (character >= 0x20 && character != 0x7F) {
        field += character;
    } else {
        return false;
    }
    control->combo.setFieldText(field);
    host.syncTitle(handle);
    host.command(handle, platform::CBN_EDITCHANGE);
    return true;
}

void ComboBox::close(ControlHost& host, Hwnd handle) const {
    if (ScreenControl* control = comboOf(host, handle))
        control->combo.dropped = false;
}

void ComboBox::describe(const ScreenControl& control, ControlView& view) const {
    view.entries = control.combo.entries();
    view.selection = control.combo.selection();
    view.dropped = control.combo.dropped;
    view.limit = control.combo.limit();
}

void ComboBox::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    Image& image = painter.image();
    int scale = painter.scale();
    // The closed box is one field high; the rest of the rectangle is its drop-down.
    int fieldHeight = std::min(view.rect.height, 20 * scale);
    Rect field{view.rect.x, view.rect.y, view.rect.width, fieldHeight};
    ColorRef ink = view.enabled ? ControlPainter::black : ControlPainter::greyText;
    image.fill(field, view.enabled ? ControlPainter::white : ControlPainter::face);
    image.frame(field, ControlPainter::fieldBorder);
    int arrow = std::min(field.width, 13 * scale);
    Rect button{field.x + field.width - arrow, field.y, arrow, field.height};
    image.fill(button, ControlPainter::face);
    image.frame(button, ControlPainter::fieldBorder);
    for (int row = 0; row < 3 * scale; ++row)
        image.fill({button.x + button.width / 2 - 3 * scale + row, button.y + button.height / 2 - scale + row,
                    6 * scale - 2 * row, 1},
                   ink);
    painter.text({field.x, field.y, field.width - arrow, field.height}, view.text, ControlPainter::Align::Left, ink);
}

void ComboBox::paintOverlay(ControlPainter& painter, const ControlView& view) const {
    if (!view.dropped)
        return;
    Image& image = painter.image();
    int scale = painter.scale();
    int fieldHeight = std::min(view.rect.height, 20 * scale);
    int rowHeight = 16 * scale;
    Rect drop{view.rect.x, view.rect.y + fieldHeight, view.rect.width,
              std::min(view.rect.height - fieldHeight, int(view.entries.size()) * rowHeight + 2)};
    image.fill(drop, ControlPainter::white);
    image.frame(drop, ControlPainter::fieldBorder);
    for (std::size_t i = 0; i < view.entries.size(); ++i) {
        Rect row{drop.x + 1, drop.y + 1 + int(i) * rowHeight, drop.width - 2, rowHeight};
        if (row.y + row.height > drop.y + drop.height)
            break;
        bool selected = int(i) == view.selection;
        if (selected)
            image.fill(row, ControlPainter::selection);
        painter.text(row, view.entries[i], ControlPainter::Align::Left, selected ? ControlPainter::white : ControlPainter::black);
    }
}

void ComboBox::dump(nlohmann::json& out, const ControlView& view) const {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& entry : view.entries)
        items.push_back(toUtf8(entry));
    out["items"] = items;
    out["selection"] = view.selection;
    out["dropped"] = view.dropped;
    out["limit"] = view.limit;
}

}  // namespace cwx::device
