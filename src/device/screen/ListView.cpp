/*
 * Turns taps and keys on a report list into changes of its ListViewModel, and paints and dumps a
 * snapshot of that model. tapAt and key work out a row and pass it to selectRow, which focuses,
 * scrolls, selects and then notifies. describe copies the model into a ControlView, and paint and
 * dump read only that view. Tapping and painting rely on the same layout: one border pixel, a
 * header one row high, then the rows.
 */
#include "device/screen/ListView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "device/core/DeviceText.h"
#include "device/screen/ControlPainter.h"

namespace cwx::device {

using platform::Hwnd;
using platform::Point;
using platform::Rect;

namespace {
// Gives null for a handle of another kind of control too, so callers need a single check before
// using list.
ScreenControl* listOf(ControlHost& host, Hwnd handle) {
    ScreenControl* control = host.find(handle);
    return control && control->kind == platform::ControlKind::ListView ? control : nullptr;
}
}  // namespace

// The 2 stands for the top and bottom border, and one rowHeight for the header. A height of 100
// with rows of 16 gives (100 - 16 - 2) / 16 = 5; a row that is partly cut off does not count, but
// the result is at least 1.
int ListView::visibleRows(const ScreenControl& control, int rowHeight) {
    return std::max(1, (control.rect.height - rowHeight - 2) / rowHeight);
}

void ListView::tap(ControlHost& host, Hwnd handle) const { host.setFocus(handle); }

void ListView::tapAt(ControlHost& host, Hwnd handle, Point point) const {
    ScreenControl* control = listOf(host, handle);
    if (!control)
        return;
    int rowHeight = host.rowHeight();
    int y = point.y - control->rect.y;
    // The border and header are sorted out first because division truncates towards zero: at y =
    // 10 and rowHeight 16, -7 / 16 would be 0 and hit the first row in view. At y = 40 with topRow
    // 3 the row is 23 / 16 + 3 = 4.
    int row = y < rowHeight + 1 ? -1 : (y - rowHeight - 1) / rowHeight + control->list.topRow();
    if (row >= 0 && row < control->list.rowCount())
        selectRow(host, handle, row);
    else
        tap(host, handle);
}

bool ListView::key(ControlHost& host, Hwnd handle, std::uint8_t virtualKey) const {
    ScreenControl* control = listOf(host, handle);
    if (!control || (virtualKey != platform::VK_UP && virtualKey != platform::VK_DOWN))
        return false;
    int rows = control->list.rowCount();
    int row = control->list.selected() + (virtualKey == platform::VK_UP ? -1 : 1);
    // With nothing selected, Up and Down both start at the first row.
    if (control->list.selected() < 0)
        row = 0;
    if (rows > 0 && row >= 0 && row < rows && row != control->list.selected())
        selectRow(host, handle, row);
    // Up and Down return true even at the ends of the list, where the selection stays put.
    return true;
}

void ListView::selectRow(ControlHost& host, Hwnd handle, int row) {
    host.setFocus(handle);
    // Looked up after setFocus, so no pointer to the control is held across that call.
    ScreenControl* control = listOf(host, handle);
    if (!control)
        return;
    int rowHeight = host.rowHeight();
    control->list.scrollIntoView(row, visibleRows(*control, rowHeight));
    // Must be compared before select overwrites the old selection.
    bool changed = control->list.selected() != row;
    control->list.select(row);
    // The middle of the row, relative to the control. It depends on topRow and so comes after the
    // scrolling: with rowHeight 16, row 4 and topRow 3, y is 16 + 1 + 16 + 8 = 41.
    Point point{control->rect.width / 2, rowHeight + 1 + (row - control->list.topRow()) * rowHeight + rowHeight / 2};
    // The change is reported before the click, and control is not touched once the first
    // notification has gone out.
    if (changed)
        host.notify(handle, {0, platform::LVN_ITEMCHANGED, 0, row});
    host.notify(handle, {0, platform::NM_CLICK, 0, row, 0, point});
}

void ListView::describe(const ScreenControl& control, ControlView& view) const {
    view.columns = control.list.columns();
    view.rows = control.list.rows();
    view.selection = control.list.selected();
    view.selectionMark = control.list.selectionMark();
    view.topRow = control.list.topRow();
}

void ListView::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    Image& image = painter.image();
    // Taps are resolved with host.rowHeight(), so they land on the painted rows only while the two
    // values agree.
    int rowHeight = 16 * painter.scale();
    platform::ColorRef ink = view.enabled ? ControlPainter::black : ControlPainter::greyText;
    image.fill(view.rect, ControlPainter::white);
    image.frame(view.rect, ControlPainter::fieldBorder);
    int x = view.rect.x + 1;
    for (const auto& column : view.columns) {
        // A column that would cross the right border is cut there, and one that starts at or
        // beyond it ends the header.
        Rect header{x, view.rect.y + 1, std::min(column.width, view.rect.x + view.rect.width - 1 - x), rowHeight};
        if (header.width <= 0)
            break;
        image.fill(header, ControlPainter::face);
        image.frame(header, ControlPainter::fieldBorder);
        painter.text(header, column.title, ControlPainter::Align::Left, ink);
        x += column.width;
    }
    // The same formula as visibleRows, which takes a ScreenControl and not a view; change both
    // together.
    int visible = std::max(1, (view.rect.height - rowHeight - 2) / rowHeight);
    for (int r = view.topRow; r < int(view.rows.size()) && r - view.topRow < visible; ++r) {
        int y = view.rect.y + 1 + rowHeight + (r - view.topRow) * rowHeight;
        bool selected = r == view.selection;
        if (selected)
            image.fill({view.rect.x + 1, y, view.rect.width - 2, rowHeight}, ControlPainter::selection);
        int cx = view.rect.x + 1;
        for (std::size_t c = 0; c < view.columns.size() && c < view.rows[std::size_t(r)].size(); ++c) {
            int width = std::min(view.columns[c].width, view.rect.x + view.rect.width - 1 - cx);
            if (width <= 0)
                break;
            painter.text({cx, y, width, rowHeight}, view.rows[std::size_t(r)][c], ControlPainter::Align::Left,
                         selected ? ControlPainter::white : ink);
            cx += view.columns[c].width;
        }
    }
    paintFocus(painter, view);
}

void ListView::paintFocus(ControlPainter& painter, const ControlView& view) {
    if (view.focused && view.enabled)
        painter.focusMark({view.rect.x + 1, view.rect.y + 1, view.rect.width - 2, view.rect.height - 2}, ControlPainter::black);
}

// Texts are converted because nlohmann::json expects its strings in UTF-8.
void ListView::dump(nlohmann::json& out, const ControlView& view) const {
    nlohmann::json columns = nlohmann::json::array();
    for (const auto& column : view.columns)
        columns.push_back({{"title", toUtf8(column.title)}, {"width", column.width}});
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& row : view.rows) {
        nlohmann::json cells = nlohmann::json::array();
        for (const auto& cell : row)
            cells.push_back(toUtf8(cell));
        rows.push_back(cells);
    }
    out["columns"] = columns;
    out["items"] = rows;
    out["selection"] = view.selection;
    out["selectionMark"] = view.selectionMark;
    out["topRow"] = view.topRow;
}

}  // namespace cwx::device
