#pragma once
#include <cstdint>

namespace cwx::platform {

enum class BthMode : std::uint32_t { PowerOff = 0, Connectable = 1, Discoverable = 2 };

// The platform's own Bluetooth stack.
class Bluetooth {
public:
    virtual ~Bluetooth() = default;
    // 0 on success.
    virtual int bthSetMode(BthMode mode) = 0;
};

}  // namespace cwx::platform
