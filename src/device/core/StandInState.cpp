/*
 * Turns the text values of DeviceState into typed answers: a whole decimal number, or whether the
 * radio is at full function.
 */
#include "device/core/StandInState.h"

#include <charconv>

namespace cwx::device {

std::optional<std::int64_t> stateNumber(DeviceState& state, std::string_view name) {
    auto text = state.get(name);
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), number);
    // Text left over also fails: "12x" stops at the x and gives nullopt, not 12.
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return number;
}

bool radioIsOn(DeviceState& state) { return state.get(stateKey::radioEquipmentState) == radioFull; }

}  // namespace cwx::device
