/*
 * Keeps a tree's items in a map by number, each holding its parent's and children's numbers, with
 * the top-level ones in roots_ under the stand-for-all parent TVI_ROOT. Rows are not stored:
 * shownRows walks the tree anew on each call, so expanding, inserting and removing need no update
 * of them. The number 0 means no item.
 */
#include "device/screen/TreeViewModel.h"

#include <algorithm>

#include "device/screen/ComboModel.h"

namespace cwx::device {

using platform::TreeItem;

const std::vector<TreeItem>& TreeViewModel::children(TreeItem item) const {
    // Lets an unknown item return a reference that stays valid.
    static const std::vector<TreeItem> none;
    if (item == platform::TVI_ROOT)
        return roots_;
    const Item* found = find(item);
    return found ? found->children : none;
}

TreeItem TreeViewModel::insert(TreeItem parent, platform::TreeItemSpec spec, platform::TreeOrder order) {
    std::vector<TreeItem>* siblings = &roots_;
    if (parent != platform::TVI_ROOT) {
        Item* found = find(parent);
        if (!found)
            return 0;
        siblings = &found->children;
    }
    auto at = siblings->end();
    // The search relies on siblings already being in order. A text equal to an existing one goes
    // after it.
    if (order == platform::TreeOrder::Sorted)
        at = std::upper_bound(siblings->begin(), siblings->end(), spec.text, [this](const std::wstring& text, TreeItem other) {
            return lessIgnoringCase(text, items_.at(other).spec.text);
        });
    TreeItem item = next_++;
    siblings->insert(at, item);
    items_[item] = Item{parent, {}, std::move(spec), false};
    return item;
}

bool TreeViewModel::remove(TreeItem item) {
    Item* found = find(item);
    if (!found)
        return false;
    // Works on a copy, since each nested call erases its item from found->children. The nested
    // calls also clear a selection further down.
    for (TreeItem child : std::vector<TreeItem>(found->children))
        remove(child);
    std::vector<TreeItem>& siblings = found->parent == platform::TVI_ROOT ? roots_ : items_.at(found->parent).children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    if (selection_ == item)
        selection_ = 0;
    // Comes last because found points into this entry.
    items_.erase(item);
    return true;
}

const TreeViewModel::Item* TreeViewModel::find(TreeItem item) const {
    auto found = items_.find(item);
    return found == items_.end() ? nullptr : &found->second;
}

TreeViewModel::Item* TreeViewModel::find(TreeItem item) {
    auto found = items_.find(item);
    return found == items_.end() ? nullptr : &found->second;
}

TreeItem TreeViewModel::nextSibling(TreeItem item) const {
    const Item* found = find(item);
    if (!found)
        return 0;
    const auto& siblings = children(found->parent);
    auto at = std::find(siblings.begin(), siblings.end(), item);
    return at == siblings.end() || at + 1 == siblings.end() ? 0 : *(at + 1);
}

std::wstring TreeViewModel::path(TreeItem item, std::wstring_view separator) const {
    std::wstring path;
    for (const Item* at = find(item); at; at = find(at->parent)) {
        // Grows from the item upwards: "c", then "b/c", then "a/b/c".
        path = path.empty() ? at->spec.text : at->spec.text + std::wstring(separator) + path;
        if (at->parent == platform::TVI_ROOT)
            break;
    }
    return path;
}

bool TreeViewModel::setExpanded(TreeItem item, bool expanded) {
    Item* found = find(item);
    if (!found)
        return false;
    found->expanded = expanded;
    return true;
}

void TreeViewModel::addShown(TreeItem parent, int depth, std::vector<Row>& rows) const {
    for (TreeItem child : children(parent)) {
        rows.push_back({child, depth});
        // A collapsed item keeps its children's own expanded flags, so reopening it shows the
        // branch as it was.
        if (items_.at(child).expanded)
            addShown(child, depth + 1, rows);
    }
}

std::vector<TreeViewModel::Row> TreeViewModel::shownRows() const {
    std::vector<Row> rows;
    addShown(platform::TVI_ROOT, 0, rows);
    return rows;
}

bool TreeViewModel::select(TreeItem item) {
    // 0 is accepted and clears the selection.
    if (item != 0 && !find(item))
        return false;
    selection_ = item;
    return true;
}

void TreeViewModel::scrollIntoView(TreeItem item, int visibleRows) {
    auto rows = shownRows();
    auto at = std::find_if(rows.begin(), rows.end(), [item](const Row& row) { return row.item == item; });
    if (at == rows.end())
        return;
    int row = int(at - rows.begin());
    visibleRows = std::max(1, visibleRows);
    // Moves no further than needed: with 5 visible rows and top 0, row 7 makes the top 3, showing
    // rows 3 to 7.
    if (row < top_)
        top_ = row;
    else if (row >= top_ + visibleRows)
        top_ = row - visibleRows + 1;
}

}  // namespace cwx::device
