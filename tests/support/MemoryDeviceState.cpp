/*
 * Keeps the values in a sorted map, so all() lists them in name order and a second set() replaces
 * the first.
 */
#include "support/MemoryDeviceState.h"

namespace cwx::test {

std::optional<std::string> MemoryDeviceState::get(std::string_view name) {
    // The map's comparison takes a string_view directly, so no string is built.
    auto it = values_.find(name);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

bool MemoryDeviceState::set(std::string_view name, std::string_view value) {
    values_.insert_or_assign(std::string(name), std::string(value));
    return true;
}

std::vector<std::pair<std::string, std::string>> MemoryDeviceState::all() {
    return {values_.begin(), values_.end()};
}

}  // namespace cwx::test
