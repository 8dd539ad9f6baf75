#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cwx::platform {

// The device's record of what the system did and why, read by people asking afterwards ("why
// did my phone switch?"). Noting never fails the caller: an entry that cannot be kept is
// dropped. Entries carry no secrets.
class ActivityLog {
public:
    struct Field {
        std::string name;
        std::wstring value;
    };
    virtual ~ActivityLog() = default;
    // One entry: an event name such as "switch.automatic" and its fields in order.
    virtual void note(std::string_view event, const std::vector<Field>& fields) = 0;
};

}  // namespace cwx::platform
