#pragma once
#include <string_view>

namespace cwx::platform {

// The phone's record of what the system refused or could not do, for whoever looks after the
// phone: a switch not applied whole, a settings file not read, a program not started. One
// entry per report; a detail never holds a secret.
class Log {
public:
    virtual ~Log() = default;
    // event: a short dotted name such as "mode.incomplete"; detail: what happened and why.
    virtual void report(std::string_view event, std::wstring_view detail) = 0;
};

}  // namespace cwx::platform
