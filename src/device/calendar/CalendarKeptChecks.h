#pragma once
// What a file kept beside the calendar must hold to be used: values a reading of the calendar can
// give, not only well-formed bytes, for the zone database it was read with.
#include <cstdint>
#include <string>

namespace cwx::device {

// The version of the host's zone database (the "# version" line of tzdata.zi in $TZDIR or
// /usr/share/zoneinfo), which every conversion of a reading depends on; "unknown" without one.
// Read once per process.
[[nodiscard]] const std::string& zoneDatabaseVersion();

// Whether a civil second lies within the years 1 to 9999.
[[nodiscard]] bool isCivilSecond(std::int64_t seconds);

// Whether an occurrence from `begin` to `end` (civil seconds of device local time, with whether
// each is the second pass of a repeated local time) is one a reading can give: both whole minutes
// within the years 1 to 9999, and the end not before the begin, unless the end is the second pass
// of an hour the clocks repeat and the begin the first, with the clocks set back between them by
// at least that much (an appointment across the autumn change may end earlier on the clock).
[[nodiscard]] bool isReadableOccurrence(std::int64_t begin, std::int64_t end, bool beginSecondPass,
                                        bool endSecondPass);

// Whether a busy status is one a reading gives (free, tentative, busy, out of office).
[[nodiscard]] constexpr bool isReadableBusyStatus(std::int64_t status) { return status >= 0 && status <= 3; }

}  // namespace cwx::device
