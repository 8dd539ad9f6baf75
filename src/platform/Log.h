#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cwx::platform {

// The phone's log, read by whoever looks after the phone. It keeps two kinds of entries:
// reports of what the system refused or could not do (a switch not applied whole, a settings
// file not read, a program not started), and notes of what it did and why ("why did my phone
// switch?"). Writing never fails the caller: an entry that cannot be kept is dropped. Entries
// never hold a secret.
class Log {
public:
    struct Field {
        std::string name;
        std::wstring value;
    };
    virtual ~Log() = default;
    // A report. event: a short dotted name such as "mode.incomplete"; detail: what happened and why.
    virtual void report(std::string_view event, std::wstring_view detail) = 0;
    // A note: an event name such as "switch.automatic" and its fields in order.
    virtual void note(std::string_view event, const std::vector<Field>& fields) = 0;
};

}  // namespace cwx::platform
