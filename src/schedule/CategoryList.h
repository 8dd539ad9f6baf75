#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cwx {

// Whether an entry is a category cut short: only its beginning is what a rule can compare.
enum class CutShort { No, Yes };

// The appointment categories offered for a calendar rule, in the order they were added.
// The mode editor shows them in its drop-down list.
class CategoryList {
public:
    void add(std::wstring entry, CutShort cut = CutShort::No);
    // The first entry that begins with prefix, ASCII letter case ignored; none when no entry does.
    [[nodiscard]] std::optional<std::size_t> findPrefix(std::wstring_view prefix) const;
    [[nodiscard]] const std::vector<std::wstring>& entries() const { return entries_; }
    // The entries that were cut short, in the order added.
    [[nodiscard]] const std::vector<std::wstring>& cutEntries() const { return cut_; }

private:
    std::vector<std::wstring> entries_;
    std::vector<std::wstring> cut_;
};

}  // namespace cwx
