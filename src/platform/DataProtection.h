#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace cwx::platform {

// Protects secrets for this device and user: only the same device can turn them back.
class DataProtection {
public:
    virtual ~DataProtection() = default;
    [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> clear) = 0;
    // nullopt when the bytes were not protected by this device or were altered.
    [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> protectedBytes) = 0;
};

}  // namespace cwx::platform
