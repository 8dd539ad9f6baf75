#pragma once
#include <string_view>

#include "platform/Clock.h"

namespace cwx::platform {

// The phone's run-at-time service: at the given local time it starts the program with the
// command line "AppRunAtTime", also when the phone is asleep. A new registration of a program
// replaces its earlier one.
class RunAtTime {
public:
    virtual ~RunAtTime() = default;
    virtual bool ceRunAppAtTime(std::wstring_view programPath, const LocalTime& when) = 0;
};

}  // namespace cwx::platform
