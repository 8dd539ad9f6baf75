#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace cwx::platform {

using EventHandle = std::uint32_t;

// Named events shared by every process of the device.
class Events {
public:
    virtual ~Events() = default;
    // Creates or opens the named event (automatic reset, not signalled).
    [[nodiscard]] virtual std::optional<EventHandle> createEvent(std::wstring_view name) = 0;
    virtual bool setEvent(EventHandle event) = 0;
    virtual void closeEvent(EventHandle event) = 0;
};

}  // namespace cwx::platform
