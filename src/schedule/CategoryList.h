#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cwx {

// The appointment categories offered for a calendar rule, in the order they were added.
// The mode editor shows them in its drop-down list.
class CategoryList {
public:
    void add(std::wstring entry);
    // The first entry that begins with prefix, ASCII letter case ignored; none when no entry does.
    [[nodiscard]] std::optional<std::size_t> findPrefix(std::wstring_view prefix) const;
    [[nodiscard]] const std::vector<std::wstring>& entries() const { return entries_; }

private:
    std::vector<std::wstring> entries_;
};

}  // namespace cwx
