#pragma once
#include <filesystem>
#include <string_view>

namespace cwx::device {

// Whether a live process of the device holds a top-level window with exactly this title (UTF-8),
// read from the window table without opening a window station: nothing is created or served.
// false when the device has no window table yet.
[[nodiscard]] bool liveTopLevelWindowExists(const std::filesystem::path& stateFolder, std::string_view title);

}  // namespace cwx::device
