#pragma once
#include <filesystem>
#include <memory>
#include <string_view>

#include "device/station/WindowTable.h"

namespace cwx::device {

// The device's window table for a look before the device opens: nothing is created when the
// device has no window table yet (nullptr then). A start that goes on in this same process can
// hand the table to the device it opens (Device::open), which then does not open it again.
[[nodiscard]] std::unique_ptr<WindowTable> openExistingWindowTable(const std::filesystem::path& stateFolder);

// Whether a live process of the device holds a top-level window with exactly this title (UTF-8),
// read from the window table without opening a window station: nothing is created or served.
[[nodiscard]] bool liveTopLevelWindowExists(WindowTable& table, std::string_view title);

}  // namespace cwx::device
