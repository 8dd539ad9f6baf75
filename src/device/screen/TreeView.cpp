#include "device/screen/TreeView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "device/core/DeviceText.h"
#include "device/screen/ControlPainter.h"

namespace cwx::device {

using platform::Hwnd;
using platform::Point;
using platform::Rect;
using platform::TreeItem;

namespace {
ScreenControl* treeOf(ControlHost& host, Hwnd handle) {
    ScreenControl* control = host.find(handle);
    return control && control->kind == platform::ControlKind::TreeView ? control : nullptr;
}

int visibleRows(const ScreenControl& control, int rowHeight) { return std::max(1, (control.rect.height - 4) / rowHeight); }

// Where a tap on the item's text lands, in the tree's client area.
Point itemPoint(const ScreenControl& tree, TreeItem item, int rowHeight) {
    auto rows = tree.tree.shownRows();
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row].item == item)
            return {std::min(tree.rect.width - 1, 2 + (rows[row].depth + 1) * rowHeight + rowHeight + 4),
                    2 + (int(row) - tree.tree.topRow()) * rowHeight + rowHeight / 2};
    return {};
}

bool hasButton(const TreeViewModel::Item& item) { return item.spec.hasChildren || !item.children.empty(); }
}  // namespace

TreeItem TreeView::hitTest(const ScreenControl& control, Point point, int rowHeight) {
    if (point.x < 0 || point.x >= control.rect.width || point.y < 2)
        return 0;
    auto rows = control.tree.shownRows();
    int row = (point.y - 2) / rowHeight + control.tree.topRow();
    if (row - control.tree.topRow() >= visibleRows(control, rowHeight) || row >= int(rows.size()))
        return 0;
    return rows[std::size_t(row)].item;
}

bool TreeView::shows(const ScreenControl& control, TreeItem item) {
    auto rows = control.tree.shownRows();
    return std::any_of(rows.begin(), rows.end(), [item](const auto& row) { return row.item == item; });
}

void TreeView::tap(ControlHost& host, Hwnd handle) const { host.setFocus(handle); }

void TreeView::tapAt(ControlHost& host, Hwnd handle, Point point) const {
    ScreenControl* control = treeOf(host, handle);
    if (!control)
        return;
    Point local{point.x - control->rect.x, point.y - control->rect.y};
    int rowHeight = host.rowHeight();
    TreeItem item = hitTest(*control, local, rowHeight);
    if (item == 0) {
        tap(host, handle);
        return;
    }
    int depth = 0;
    for (const auto& row : control->tree.shownRows())
        if (row.item == item)
            depth = row.depth;
    const auto* found = control->tree.find(item);
    if (hasButton(*found) && local.x < 2 + (depth + 1) * rowHeight)
        expandItem(host, handle, item, !found->expanded);
    else
        clickItem(host, handle, item);
}

void TreeView::expandItem(ControlHost& host, Hwnd handle, TreeItem item, bool expand) {
    ScreenControl* control = treeOf(host, handle);
    if (!control)
        return;
    const auto* found = control->tree.find(item);
    if (!found || found->expanded == expand)
        return;
    std::uint32_t action = expand ? platform::TVE_EXPAND : platform::TVE_COLLAPSE;
    control->tree.scrollIntoView(item, visibleRows(*control, host.rowHeight()));
    if (host.notify(handle, {0, platform::TVN_ITEMEXPANDINGW, item, -1, action}) != 0)
        return;
    control = treeOf(host, handle);
    if (!control || !control->tree.setExpanded(item, expand))
        return;
    host.notify(handle, {0, platform::TVN_ITEMEXPANDEDW, item, -1, action});
}

void TreeView::clickItem(ControlHost& host, Hwnd handle, TreeItem item) {
    host.setFocus(handle);
    ScreenControl* control = treeOf(host, handle);
    if (!control)
        return;
    int rowHeight = host.rowHeight();
    control->tree.scrollIntoView(item, visibleRows(*control, rowHeight));
    bool changed = control->tree.selection() != item;
    control->tree.select(item);
    Point point = itemPoint(*control, item, rowHeight);
    if (changed)
        host.notify(handle, {0, platform::TVN_SELCHANGEDW, item});
    host.notify(handle, {0, platform::NM_CLICK, item, -1, 0, point});
}

void TreeView::describe(const ScreenControl& control, ControlView& view) const {
    for (const auto& row : control.tree.shownRows()) {
        const auto* item = control.tree.find(row.item);
        view.treeRows.push_back({row.item, item->spec.text, control.tree.path(row.item, L"/"), row.depth,
                                 control.tree.selection() == row.item ? item->spec.selectedImage : item->spec.image,
                                 item->expanded, hasButton(*item)});
    }
    view.treeSelection = control.tree.selection();
    view.topRow = control.tree.topRow();
}

void TreeView::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const {
    Image& image = painter.image();
    int scale = painter.scale();
    int rowHeight = 16 * scale;
    platform::ColorRef ink = view.enabled ? ControlPainter::black : ControlPainter::greyText;
    image.fill(view.rect, ControlPainter::white);
    image.frame(view.rect, ControlPainter::fieldBorder);
    int visible = std::max(1, (view.rect.height - 4) / rowHeight);
    for (int r = view.topRow; r < int(view.treeRows.size()) && r - view.topRow < visible; ++r) {
        const auto& row = view.treeRows[std::size_t(r)];
        int y = view.rect.y + 2 + (r - view.topRow) * rowHeight;
        int x = view.rect.x + 2 + row.depth * rowHeight;
        if (row.hasChildren) {
            // The expand button: a small square with a minus, and a plus while collapsed.
            int size = 9 * scale;
            Rect box{x + (rowHeight - size) / 2, y + (rowHeight - size) / 2, size, size};
            image.frame(box, ControlPainter::fieldBorder);
            image.fill({box.x + 2, box.y + size / 2, size - 4, 1}, ink);
            if (!row.expanded)
                image.fill({box.x + size / 2, box.y + 2, 1, size - 4}, ink);
        }
        x += rowHeight;
        if (row.image >= 0 && row.image < int(pictures.size())) {
            drawTransparent(image, pictures[std::size_t(row.image)], x, y);
            x += pictures[std::size_t(row.image)].width + 2;
        }
        Rect label{x, y, view.rect.x + view.rect.width - 1 - x, rowHeight};
        bool selected = row.item == view.treeSelection;
        if (selected)
            image.fill(label, ControlPainter::selection);
        painter.text(label, row.text, ControlPainter::Align::Left, selected ? ControlPainter::white : ink);
    }
}

void TreeView::dump(nlohmann::json& out, const ControlView& view) const {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& row : view.treeRows)
        items.push_back({{"item", row.item},
                         {"text", toUtf8(row.text)},
                         {"path", toUtf8(row.path)},
                         {"depth", row.depth},
                         {"image", row.image},
                         {"expanded", row.expanded},
                         {"hasChildren", row.hasChildren}});
    out["items"] = items;
    out["selection"] = view.treeSelection;
    out["topRow"] = view.topRow;
}

}  // namespace cwx::device
