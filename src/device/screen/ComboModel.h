#pragma once
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ui.h"

namespace cwx::device {

// The entries and selection of a combo box. A sorted box keeps its entries in case-insensitive
// order (an entry equal to others goes after them); an editable box has a text field of its
// own, which follows the selection and, when typed into, selects the entry it names exactly
// (case ignored) or none.
class ComboModel {
public:
    enum class Sorting { Unsorted, Sorted };
    enum class Field { ListOnly, Editable };
    explicit ComboModel(Sorting sorting = Sorting::Unsorted, Field field = Field::ListOnly);

    // The new entry's position.
    int add(std::wstring text);
    void clear();
    [[nodiscard]] int count() const { return int(entries_.size()); }
    [[nodiscard]] const std::vector<std::wstring>& entries() const { return entries_; }
    [[nodiscard]] std::optional<std::wstring> entry(int position) const;
    // -1 when none.
    [[nodiscard]] int selection() const { return selection_; }
    // A position outside the entries selects none and returns false.
    bool select(int position);
    // The first entry after `after` (-1: from the start) that begins with prefix, case ignored,
    // wrapping round; -1 when none or for the empty prefix.
    [[nodiscard]] int findPrefix(int after, std::wstring_view prefix) const;

    [[nodiscard]] bool editable() const { return field_ == Field::Editable; }
    // What the box shows: the typed text of an editable box, else the selected entry.
    [[nodiscard]] std::wstring fieldText() const;
    // Editable boxes only: the field's text, as typed.
    void setFieldText(std::wstring text);
    // The most characters typing puts in the field; 0 for no limit.
    void setLimit(int characters) { limit_ = characters < 1 ? 0 : characters; }
    [[nodiscard]] int limit() const { return limit_; }
    // Whether a field holding `field` takes no further typed character.
    [[nodiscard]] bool atLimit(std::wstring_view field) const { return limit_ > 0 && int(field.size()) >= limit_; }

    // The drop-down list is open.
    bool dropped = false;
    // While it is open: the entry the keys have moved to (-1: none), the first entry in view and
    // where the list lies in the dialog.
    int highlight = -1;
    int top = 0;
    platform::Rect dropRect;
    // How many entries the open list shows at once.
    [[nodiscard]] int shownEntries(int rowHeight) const { return std::max(1, (dropRect.height - 2) / rowHeight); }
    // Scrolls the open list so that the entry is in view, or by some entries (kept inside the list).
    void scrollIntoView(int position, int rowHeight);
    void scrollBy(int entries, int rowHeight);

private:
    Sorting sorting_;
    Field field_;
    std::vector<std::wstring> entries_;
    int selection_ = -1;
    std::wstring field_text_;
    int limit_ = 0;
};

// Case-insensitive comparison of wide texts, character by character.
[[nodiscard]] bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b);
[[nodiscard]] bool lessIgnoringCase(std::wstring_view a, std::wstring_view b);

}  // namespace cwx::device
