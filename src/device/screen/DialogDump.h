#pragma once
#include <string>

#include "device/screen/DeviceUi.h"

namespace cwx::device {

// A shown dialog and its controls as JSON, for `cwxdevice dialog`: title, place, and per
// control its class, text as shown, style, rectangle, visibility, enabled state, focus, check
// state and what its kind holds (entries and selection, rows and columns, tree items, the
// edit field's flags). Texts are UTF-8.
[[nodiscard]] std::string dialogJson(DeviceUi& ui, platform::Hwnd dialog);

}  // namespace cwx::device
