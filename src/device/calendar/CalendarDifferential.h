#pragma once
// The fast paths of the calendar against the plain one: the same text read both ways must give
// the same answer. Run by the calendar fuzz target on every input and by a test over the fuzz
// target's seed files and the calendar test files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cwx::device {

// Reads the calendar text over a span of `days` days from `from` (civil seconds), expanded, in both
// span modes: plainly (the whole text parsed, every rule followed by the library's iterator) and
// by the fast path (one appointment at a time, first fresh and then from what it kept at `kept`,
// rules stepped by date arithmetic where they can be), and steps every rule of the text both ways.
// The first difference, told in a sentence; nullopt when they agree or the text holds no calendar.
// Leaves the process on the fast path.
[[nodiscard]] std::optional<std::string> fastPathsDiffer(std::string_view text, std::int64_t from, int days,
                                                         const std::filesystem::path& kept);

}  // namespace cwx::device
