#pragma once
#include <string>
#include <string_view>

#include "platform/Processes.h"

namespace cwx {

// The program the shortcut starts: "CWXTools.exe" in the folder of the shortcut's own module.
[[nodiscard]] std::wstring toolsProgramPath(std::wstring_view moduleFileName);
// Starts CWXTools with the command line "Tools" and does not wait for it.
void launchTools(platform::Processes& processes);

}  // namespace cwx
