#pragma once
#include <array>
#include <filesystem>
#include <optional>

#include "platform/DataProtection.h"

namespace cwx::device {

// Secret-box protection (XSalsa20-Poly1305) with a per-device key in state/ (mode 0600),
// made on first use. Protected bytes are the 24-byte random nonce followed by the box.
// Never logs what it protects.
class DeviceProtection final : public platform::DataProtection {
public:
    explicit DeviceProtection(std::filesystem::path keyFile);
    ~DeviceProtection() override;
    DeviceProtection(const DeviceProtection&) = delete;
    DeviceProtection& operator=(const DeviceProtection&) = delete;

    [[nodiscard]] std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> clear) override;
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> protectedBytes) override;

private:
    // Loads the key, making it when the device has none yet. false when neither works.
    [[nodiscard]] bool loadKey();

    std::filesystem::path keyFile_;
    std::array<std::uint8_t, 32> key_{};
    bool keyLoaded_ = false;
};

}  // namespace cwx::device
