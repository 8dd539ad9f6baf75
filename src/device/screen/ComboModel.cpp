/*
 * Holds a combo box's entries, selection and field text, and keeps them in step as entries are
 * added, chosen or typed. Comparison ignores case throughout, for sorting, prefix search and
 * matching typed text alike. The selection is an index or -1, so inserting an entry has to shift
 * it. Scrolling ends in one clamp that keeps top within the list.
 */
#include "device/screen/ComboModel.h"

#include <algorithm>
#include <cwctype>

namespace cwx::device {

namespace {
wchar_t folded(wchar_t c) { return wchar_t(std::towlower(wint_t(c))); }
}  // namespace

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return folded(x) == folded(y); });
}

bool lessIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](wchar_t x, wchar_t y) { return folded(x) < folded(y); });
}

ComboModel::ComboModel(Sorting sorting, Field field) : sorting_(sorting), field_(field) {}

int ComboModel::add(std::wstring text) {
    auto at = entries_.end();
    // An equal entry goes after those already there: adding "b" to "A", "B", "c" gives position 2.
    // An unsorted list appends.
    if (sorting_ == Sorting::Sorted)
        at = std::upper_bound(entries_.begin(), entries_.end(), text,
                              [](const std::wstring& a, const std::wstring& b) { return lessIgnoringCase(a, b); });
    int position = int(at - entries_.begin());
    entries_.insert(at, std::move(text));
    // An insertion at or before the selected entry pushes it down by one, so the index has to
    // follow to keep naming the same text.
    if (selection_ >= position)
        ++selection_;
    return position;
}

void ComboModel::clear() {
    entries_.clear();
    selection_ = -1;
    field_text_.clear();
    highlight = -1;
    top = 0;
}

std::optional<std::wstring> ComboModel::entry(int position) const {
    if (position < 0 || position >= count())
        return std::nullopt;
    return entries_[std::size_t(position)];
}

bool ComboModel::select(int position) {
    if (position < 0 || position >= count()) {
        selection_ = -1;
        return false;
    }
    selection_ = position;
    field_text_ = entries_[std::size_t(position)];
    return true;
}

int ComboModel::findPrefix(int after, std::wstring_view prefix) const {
    if (prefix.empty() || entries_.empty())
        return -1;
    // The search begins after the given entry and wraps, trying that entry last: with four entries
    // and after 2 the order is 3, 0, 1, 2. An index out of range starts at 0.
    int start = after < 0 || after >= count() ? 0 : after + 1;
    for (int step = 0; step < count(); ++step) {
        int position = (start + step) % count();
        const std::wstring& text = entries_[std::size_t(position)];
        if (text.size() >= prefix.size() && equalsIgnoringCase(std::wstring_view(text).substr(0, prefix.size()), prefix))
            return position;
    }
    return -1;
}

void ComboModel::scrollIntoView(int position, int rowHeight) {
    int shown = shownEntries(rowHeight);
    if (position < 0)
        return;
    // Scrolls as little as possible: with four rows shown from top 0, position 6 sets top to 6 - 4
    // + 1 = 3.
    if (position < top)
        top = position;
    else if (position >= top + shown)
        top = position - shown + 1;
    // A scroll by zero just applies the clamp.
    scrollBy(0, rowHeight);
}

void ComboModel::scrollBy(int entries, int rowHeight) {
    // The last allowed top fills the final page; a list shorter than its page stays at 0.
    top = std::clamp(top + entries, 0, std::max(0, count() - shownEntries(rowHeight)));
}

std::wstring ComboModel::fieldText() const {
    if (editable())
        return field_text_;
    return selection_ < 0 ? std::wstring() : entries_[std::size_t(selection_)];
}

void ComboModel::setFieldText(std::wstring text) {
    if (!editable())
        return;
    field_text_ = std::move(text);
    // The first entry equal to the text becomes the selection, so typing a full entry selects it
    // and further typing can undo that.
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const std::wstring& e) { return equalsIgnoringCase(e, field_text_); });
    selection_ = found == entries_.end() ? -1 : int(found - entries_.begin());
}

}  // namespace cwx::device
