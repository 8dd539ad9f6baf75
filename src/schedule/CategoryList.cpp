/*
 * Keeps the offered categories in order, with a second list repeating those cut short, and looks
 * them up by lower-cased beginning.
 */
#include "schedule/CategoryList.h"

#include <utility>

#include "store/WideText.h"

namespace cwx {

void CategoryList::add(std::wstring entry, CutShort cut) {
    // The copy must come before the move below.
    if (cut == CutShort::Yes)
        cut_.push_back(entry);
    entries_.push_back(std::move(entry));
}

std::optional<std::size_t> CategoryList::findPrefix(std::wstring_view prefix) const {
    const std::wstring wanted = lowerCase(prefix);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (lowerCase(entries_[i]).starts_with(wanted))
            return i;
    }
    return std::nullopt;
}

}  // namespace cwx
