#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"
#include "store/TagFile.h"

namespace cwx {

// The phone's notification classes: one subkey per class below this key of the current
// user, holding the display name as default value, "Options", "Duration" and "Wave".
inline constexpr std::wstring_view notificationsKeyPath = L"\\ControlPanel\\Notifications";

// Option bits a captured block starts with: 0x40000000 | display a message.
inline constexpr int defaultNotificationOptions = 1073741832;
inline constexpr int defaultNotificationDuration = 10;

// Writes the mode's notification blocks to the phone: for every class whose display name is
// not empty and equals a block's name, the first such block's options, duration and wave.
// Classes without a block are left alone; blocks of classes that no longer exist are ignored.
// Display names are compared in the 8-bit form the mode file stores them in, so a name
// captured into a block matches its class again after the file has been saved and loaded.
// The blocks are read once, so the work grows with the number of blocks plus classes.
// Returns the values the registry refused, one line each.
std::vector<std::wstring> writeNotificationsToRegistry(TagFile& mode, platform::Registry& registry);

}  // namespace cwx
