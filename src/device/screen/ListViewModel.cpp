/*
 * Keeps the selection, the mark and the scroll position in step with the rows as these come and
 * go. Insert positions are clamped into range, while setCell, cell, deleteRow and select refuse a
 * row that does not exist and change nothing.
 */
#include "device/screen/ListViewModel.h"

#include <algorithm>

namespace cwx::device {

int ListViewModel::insertColumn(int position, platform::ListColumn column) {
    position = std::clamp(position, 0, int(columns_.size()));
    columns_.insert(columns_.begin() + position, std::move(column));
    for (auto& row : rows_)
        row.insert(row.begin() + std::min(position, int(row.size())), std::wstring());
    return position;
}

int ListViewModel::insertRow(int position, std::wstring_view text) {
    position = std::clamp(position, 0, rowCount());
    // A row has one cell even before any column exists, which is why setCell and cell accept
    // column 0 then.
    std::vector<std::wstring> row(std::max<std::size_t>(1, columns_.size()));
    row[0] = std::wstring(text);
    rows_.insert(rows_.begin() + position, std::move(row));
    // The row at position and those after it move down: with row 2 selected, inserting at 2 makes
    // the selection 3. An index of -1 is below every position and stays.
    if (selected_ >= position)
        ++selected_;
    if (mark_ >= position)
        ++mark_;
    return position;
}

bool ListViewModel::setCell(int row, int column, std::wstring_view text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= std::max(1, int(columns_.size())))
        return false;
    auto& cells = rows_[std::size_t(row)];
    if (cells.size() <= std::size_t(column))
        cells.resize(std::size_t(column) + 1);
    cells[std::size_t(column)] = std::wstring(text);
    return true;
}

std::optional<std::wstring> ListViewModel::cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= std::max(1, int(columns_.size())))
        return std::nullopt;
    const auto& cells = rows_[std::size_t(row)];
    return std::size_t(column) < cells.size() ? cells[std::size_t(column)] : std::wstring();
}

bool ListViewModel::deleteRow(int row) {
    if (row < 0 || row >= rowCount())
        return false;
    rows_.erase(rows_.begin() + row);
    // After row 3 is deleted, an index of 5 becomes 4, 3 becomes -1 and 2 stays.
    auto follow = [row](int& index) {
        if (index == row)
            index = -1;
        else if (index > row)
            --index;
    };
    follow(selected_);
    follow(mark_);
    // Keeps the top on an existing row, or at 0 once the list is empty.
    top_ = std::min(top_, std::max(0, rowCount() - 1));
    return true;
}

void ListViewModel::deleteAll() {
    rows_.clear();
    selected_ = -1;
    mark_ = -1;
    top_ = 0;
}

bool ListViewModel::select(int row) {
    if (row < 0 || row >= rowCount())
        return false;
    selected_ = row;
    mark_ = row;
    return true;
}

// Scrolls no further than needed: with 5 visible rows and top 0, row 7 gives 7 - 5 + 1 = 3, so
// rows 3 to 7 show.
void ListViewModel::scrollIntoView(int row, int visibleRows) {
    visibleRows = std::max(1, visibleRows);
    if (row < top_)
        top_ = row;
    else if (row >= top_ + visibleRows)
        top_ = row - visibleRows + 1;
    top_ = std::max(0, top_);
}

}  // namespace cwx::device
