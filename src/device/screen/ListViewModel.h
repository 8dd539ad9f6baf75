#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ui.h"

namespace cwx::device {

// The columns and rows of a report list view. Every row has a text per column (empty until
// set). The selected row and the selection mark follow the rows when rows are inserted or
// deleted before them; deleting the marked row leaves no mark.
class ListViewModel {
public:
    int insertColumn(int position, platform::ListColumn column);
    [[nodiscard]] const std::vector<platform::ListColumn>& columns() const { return columns_; }
    // Clamped to the rows there are; returns the row's position.
    int insertRow(int position, std::wstring_view text);
    bool setCell(int row, int column, std::wstring_view text);
    [[nodiscard]] std::optional<std::wstring> cell(int row, int column) const;
    [[nodiscard]] int rowCount() const { return int(rows_.size()); }
    [[nodiscard]] const std::vector<std::vector<std::wstring>>& rows() const { return rows_; }
    bool deleteRow(int row);
    void deleteAll();

    // The row a person selected (-1: none); it is also the selection mark.
    [[nodiscard]] int selected() const { return selected_; }
    [[nodiscard]] int selectionMark() const { return mark_; }
    bool select(int row);

    // The first row in view, for a list that shows visibleRows rows.
    [[nodiscard]] int topRow() const { return top_; }
    void scrollIntoView(int row, int visibleRows);

private:
    std::vector<platform::ListColumn> columns_;
    std::vector<std::vector<std::wstring>> rows_;
    int selected_ = -1;
    int mark_ = -1;
    int top_ = 0;
};

}  // namespace cwx::device
