/*
 * Turns taps and keys on a tree control into changes of its TreeViewModel and notifications to its
 * owner, and draws the result. Input ends in expandItem or clickItem, which find the control by
 * its handle, scroll the item into view, change the model and notify. Notifications run the
 * owner's code, which may alter or destroy the tree, so a control pointer must not be used across
 * one. For output, describe copies the model's shown rows into a ControlView, and paint and dump
 * work from that copy alone.
 */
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
// Null when the handle names no control or one of another kind; callers then give up quietly.
ScreenControl* treeOf(ControlHost& host, Hwnd handle) {
    ScreenControl* control = host.find(handle);
    return control && control->kind == platform::ControlKind::TreeView ? control : nullptr;
}

// Two pixels at the top and two at the bottom are border, and a row cut off by the lower edge does
// not count: height 100 with rows of 16 gives 96 / 16 = 6. The minimum of 1 keeps a very low tree
// usable. paint repeats this formula, so change both together.
int visibleRows(const ScreenControl& control, int rowHeight) { return std::max(1, (control.rect.height - 4) / rowHeight); }

// Where a tap on the item's text lands, in the tree's client area.
Point itemPoint(const ScreenControl& tree, TreeItem item, int rowHeight) {
    // Across, the point skips the border, the indentation, the button column and one more row
    // height for the picture: depth 1 with rows of 16 gives 2 + 32 + 16 + 4 = 54, kept inside the
    // tree's width. Down, it is the middle of the row counted from the top row.
    auto rows = tree.tree.shownRows();
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row].item == item)
            return {std::min(tree.rect.width - 1, 2 + (rows[row].depth + 1) * rowHeight + rowHeight + 4),
                    2 + (int(row) - tree.tree.topRow()) * rowHeight + rowHeight / 2};
    // An item below a collapsed ancestor has no row and gets a default point.
    return {};
}

// The owner can announce children through spec.hasChildren before inserting them, so an item
// without children may still have a button.
bool hasButton(const TreeViewModel::Item& item) { return item.spec.hasChildren || !item.children.empty(); }

constexpr platform::ColorRef kLineColour = 0x808080;

// Dots fall only where x and y are both even or both odd, so pieces drawn row by row join without
// a break. With x 10 and from 5 the first dot is at 6. The end is exclusive.
void dottedDown(Image& image, int x, int from, int to) {
    for (int y = from + ((from ^ x) & 1); y < to; y += 2)
        image.set(x, y, kLineColour);
}

void dottedAcross(Image& image, int y, int from, int to) {
    for (int x = from + ((from ^ y) & 1); x < to; x += 2)
        image.set(x, y, kLineColour);
}

// The lines of a row whose items start at `left`: from its parent's line down to it and on to
// its next sibling, across to its picture, and the lines of its ancestors' later siblings.
void paintLines(Image& image, const ControlView::TreeRow& row, int left, int y, int rowHeight, bool topRow) {
    int middle = y + rowHeight / 2;
    // Entry i belongs to the ancestor at depth i; its line runs through the full height of this
    // row because a sibling follows further down.
    for (std::size_t depth = 0; depth < row.openAncestors.size(); ++depth)
        if (row.openAncestors[depth])
            dottedDown(image, left + int(depth) * rowHeight + rowHeight / 2, y, y + rowHeight);
    int x = left + row.depth * rowHeight + rowHeight / 2;
    // The very first row has nothing above it, so its line starts at the middle; a last child's
    // line stops there, the + 1 making up for the exclusive end.
    dottedDown(image, x, topRow && row.depth == 0 ? middle : y, row.lastChild ? middle + 1 : y + rowHeight);
    dottedAcross(image, middle, x, left + (row.depth + 1) * rowHeight);
}
}  // namespace

TreeItem TreeView::hitTest(const ScreenControl& control, Point point, int rowHeight) {
    // The border needs its own test: for y 1, (1 - 2) / 16 rounds to 0 and would hit the first
    // row.
    if (point.x < 0 || point.x >= control.rect.width || point.y < 2)
        return 0;
    auto rows = control.tree.shownRows();
    // With rows of 16 and top row 3, y 40 gives 38 / 16 = 2, so row 5.
    int row = (point.y - 2) / rowHeight + control.tree.topRow();
    // paint leaves out a row that does not fit completely, so a tap there must not find it either.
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
    // A tap beside the items takes the focus but leaves the selection alone.
    if (item == 0) {
        tap(host, handle);
        return;
    }
    int depth = 0;
    for (const auto& row : control->tree.shownRows())
        if (row.item == item)
            depth = row.depth;
    const auto* found = control->tree.find(item);
    // The whole strip left of the picture counts as the button, indentation included: at depth 1
    // with rows of 16, x below 34.
    if (hasButton(*found) && local.x < 2 + (depth + 1) * rowHeight)
        expandItem(host, handle, item, !found->expanded);
    else
        clickItem(host, handle, item);
}

// The result says whether the tree used the key. Arrows count as used even when there is nowhere
// to go.
bool TreeView::key(ControlHost& host, Hwnd handle, std::uint8_t virtualKey) const {
    ScreenControl* control = treeOf(host, handle);
    if (!control)
        return false;
    auto rows = control->tree.shownRows();
    if (rows.empty())
        return virtualKey == platform::VK_UP || virtualKey == platform::VK_DOWN;
    TreeItem selected = control->tree.selection();
    auto at = std::find_if(rows.begin(), rows.end(), [selected](const auto& row) { return row.item == selected; });
    const auto* item = control->tree.find(selected);
    switch (virtualKey) {
    case platform::VK_UP:
        // Nothing is selected, or the selection lies under a collapsed ancestor; both arrows then
        // start at the first row.
        if (at == rows.end())
            clickItem(host, handle, rows.front().item);
        else if (at != rows.begin())
            clickItem(host, handle, std::prev(at)->item);
        return true;
    case platform::VK_DOWN:
        if (at == rows.end())
            clickItem(host, handle, rows.front().item);
        else if (std::next(at) != rows.end())
            clickItem(host, handle, std::next(at)->item);
        return true;
    case platform::VK_RIGHT:
        if (item && hasButton(*item) && !item->expanded)
            expandItem(host, handle, selected, true);
        else if (item && !item->children.empty())
            clickItem(host, handle, item->children.front());
        return true;
    case platform::VK_LEFT:
        if (item && item->expanded)
            expandItem(host, handle, selected, false);
        else if (item && item->parent != platform::TVI_ROOT)
            clickItem(host, handle, item->parent);
        return true;
    case platform::VK_RETURN:
        if (item && hasButton(*item))
            expandItem(host, handle, selected, !item->expanded);
        // Without a selected item Return is not used up here; on a selected item it is, even if
        // that has no button.
        return item != nullptr;
    default: return false;
    }
}

void TreeView::expandItem(ControlHost& host, Hwnd handle, TreeItem item, bool expand) {
    ScreenControl* control = treeOf(host, handle);
    if (!control)
        return;
    const auto* found = control->tree.find(item);
    if (!found || found->expanded == expand)
        return;
    std::uint32_t action = expand ? platform::TVE_EXPAND : platform::TVE_COLLAPSE;
    // Scrolling comes before the question to the owner, so the item is in view even if the owner
    // refuses.
    control->tree.scrollIntoView(item, visibleRows(*control, host.rowHeight()));
    if (host.notify(handle, {0, platform::TVN_ITEMEXPANDINGW, item, -1, action}) != 0)
        return;
    // The owner may have inserted children, removed the item or destroyed the tree while
    // answering, hence the new lookup and the check of setExpanded.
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
    // Compared before select overwrites the old selection; choosing the same item again sends only
    // NM_CLICK.
    bool changed = control->tree.selection() != item;
    control->tree.select(item);
    // Worked out before the notifications, because after TVN_SELCHANGEDW the control pointer may
    // no longer be valid.
    Point point = itemPoint(*control, item, rowHeight);
    if (changed)
        host.notify(handle, {0, platform::TVN_SELCHANGEDW, item});
    host.notify(handle, {0, platform::NM_CLICK, item, -1, 0, point});
}

void TreeView::describe(const ScreenControl& control, ControlView& view) const {
    for (const auto& row : control.tree.shownRows()) {
        const auto* item = control.tree.find(row.item);
        ControlView::TreeRow shown{row.item, item->spec.text, control.tree.path(row.item, L"/"), row.depth,
                                   control.tree.selection() == row.item ? item->spec.selectedImage : item->spec.image,
                                   item->expanded, hasButton(*item)};
        shown.lastChild = control.tree.nextSibling(row.item) == 0;
        // From the top: whether each ancestor has a sibling below it, whose line passes this row.
        shown.openAncestors.assign(std::size_t(row.depth), false);
        // Walks upwards and so fills from the back: at depth 2 the parent sets entry 1, then the
        // grandparent entry 0.
        TreeItem ancestor = item->parent;
        for (int depth = row.depth - 1; depth >= 0 && ancestor != platform::TVI_ROOT; --depth) {
            shown.openAncestors[std::size_t(depth)] = control.tree.nextSibling(ancestor) != 0;
            ancestor = control.tree.find(ancestor)->parent;
        }
        view.treeRows.push_back(std::move(shown));
    }
    view.treeSelection = control.tree.selection();
    view.topRow = control.tree.topRow();
}

void TreeView::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const {
    Image& image = painter.image();
    int scale = painter.scale();
    // Taps are located with host.rowHeight(), which has to agree with this height.
    int rowHeight = 16 * scale;
    platform::ColorRef ink = view.enabled ? ControlPainter::black : ControlPainter::greyText;
    image.fill(view.rect, ControlPainter::white);
    image.frame(view.rect, ControlPainter::fieldBorder);
    int visible = std::max(1, (view.rect.height - 4) / rowHeight);
    bool lines = (view.style & platform::TVS_HASLINES) != 0;
    for (int r = view.topRow; r < int(view.treeRows.size()) && r - view.topRow < visible; ++r) {
        const auto& row = view.treeRows[std::size_t(r)];
        int y = view.rect.y + 2 + (r - view.topRow) * rowHeight;
        int x = view.rect.x + 2 + row.depth * rowHeight;
        // r is the row's number in the whole tree, so a tree scrolled down still gets a line
        // coming in from above.
        if (lines)
            paintLines(image, row, view.rect.x + 2, y, rowHeight, r == 0);
        if (row.hasChildren) {
            // The expand button: a small square with a minus, and a plus while collapsed.
            int size = 9 * scale;
            // Drawn after the lines, so that its white face covers them. At scale 1 the 9 pixel
            // box sits 3 pixels into the 16 pixel row.
            Rect box{x + (rowHeight - size) / 2, y + (rowHeight - size) / 2, size, size};
            image.fill(box, ControlPainter::white);
            image.frame(box, ControlPainter::fieldBorder);
            image.fill({box.x + 2, box.y + size / 2, size - 4, 1}, ink);
            if (!row.expanded)
                image.fill({box.x + size / 2, box.y + 2, 1, size - 4}, ink);
        }
        // The button column is left free even without a button, which keeps siblings aligned.
        x += rowHeight;
        // A picture number outside the list draws nothing, and the text moves left into its place.
        if (row.image >= 0 && row.image < int(pictures.size())) {
            const Image& picture = pictures[std::size_t(row.image)];
            drawTransparent(image, picture, x, y + std::max(0, (rowHeight - picture.height * scale) / 2), scale);
            x += picture.width * scale + 2 * scale;
        }
        Rect label{x, y, view.rect.x + view.rect.width - 1 - x, rowHeight};
        bool selected = row.item == view.treeSelection;
        if (selected)
            image.fill(label, ControlPainter::selection);
        painter.text(label, row.text, ControlPainter::Align::Left, selected ? ControlPainter::white : ink);
    }
    if (view.focused && view.enabled)
        painter.focusMark({view.rect.x + 1, view.rect.y + 1, view.rect.width - 2, view.rect.height - 2}, ControlPainter::black);
}

void TreeView::dump(nlohmann::json& out, const ControlView& view) const {
    nlohmann::json items = nlohmann::json::array();
    // Rows under collapsed items are not in the view and so not in the JSON.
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
