#pragma once
#include <string>
#include <string_view>

namespace cwx::device {

// The only form in which the device keeps a SIM PIN: "<salt hex>:<hash hex>", a keyed BLAKE2b
// (32 bytes) of the PIN's UTF-8 text with a fresh random 16-byte salt as key; "" stands for a
// SIM without PIN. The device profile and the device state hold this form, never the PIN.
[[nodiscard]] std::string hashSimPin(std::string_view pin);
// Whether the offered PIN is the one hashed; a damaged stored form, and "", match nothing.
[[nodiscard]] bool simPinMatches(std::string_view stored, std::string_view pin);
// Whether the text can be a SIM PIN at all: 4 to 8 decimal digits. The SIM refuses anything
// else before it is compared, so a malformed PIN costs no try.
[[nodiscard]] bool isWellFormedSimPin(std::string_view pin);
// Whether the text is a well-formed stored form (or "").
[[nodiscard]] bool isSimPinHash(std::string_view text);

}  // namespace cwx::device
