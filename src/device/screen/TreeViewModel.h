#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ui.h"

namespace cwx::device {

// The items of a tree view. Items are numbered from 1 and numbers are not reused; children
// keep their insertion order, or case-insensitive order when inserted sorted. Only items whose
// ancestors are all expanded are shown, one per row, depth first.
class TreeViewModel {
public:
    struct Item {
        platform::TreeItem parent = platform::TVI_ROOT;
        std::vector<platform::TreeItem> children;
        platform::TreeItemSpec spec;
        bool expanded = false;
    };
    struct Row {
        platform::TreeItem item = 0;
        int depth = 0;
    };

    // 0 when the parent does not exist.
    platform::TreeItem insert(platform::TreeItem parent, platform::TreeItemSpec spec, platform::TreeOrder order);
    // Removes the item and everything below it; the selection goes with them.
    bool remove(platform::TreeItem item);
    [[nodiscard]] const Item* find(platform::TreeItem item) const;
    [[nodiscard]] Item* find(platform::TreeItem item);
    [[nodiscard]] const std::vector<platform::TreeItem>& children(platform::TreeItem item) const;
    [[nodiscard]] platform::TreeItem nextSibling(platform::TreeItem item) const;
    // The item's text preceded by its ancestors' texts, joined by sep.
    [[nodiscard]] std::wstring path(platform::TreeItem item, std::wstring_view separator) const;

    bool setExpanded(platform::TreeItem item, bool expanded);
    [[nodiscard]] std::vector<Row> shownRows() const;

    [[nodiscard]] platform::TreeItem selection() const { return selection_; }
    bool select(platform::TreeItem item);

    // The first shown row in view, for a tree that shows visibleRows rows.
    [[nodiscard]] int topRow() const { return top_; }
    void scrollIntoView(platform::TreeItem item, int visibleRows);

private:
    void addShown(platform::TreeItem parent, int depth, std::vector<Row>& rows) const;

    std::map<platform::TreeItem, Item> items_;
    std::vector<platform::TreeItem> roots_;
    platform::TreeItem next_ = 1;
    platform::TreeItem selection_ = 0;
    int top_ = 0;
};

}  // namespace cwx::device
