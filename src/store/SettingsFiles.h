#pragma once
#include <string>
#include <string_view>

#include "platform/DataProtection.h"
#include "platform/Platform.h"

namespace cwx {

class TagFile;

// Paths of the settings files below the install folder.
[[nodiscard]] std::wstring globalSettingsPath(std::wstring_view folder);          // "%s\CWXModes\CWXPhone.txt"
[[nodiscard]] std::wstring modeFilePath(std::wstring_view folder, int mode);      // "%s\CWXModes\CWXMode%d.txt"
[[nodiscard]] std::wstring modeFilePath(std::wstring_view folder, std::wstring_view modeText);  // "%s\CWXModes\CWXMode%s.txt"
[[nodiscard]] std::wstring logSettingsPath(std::wstring_view folder);             // "%s\CWXLog.txt"

// Replaces the text with the default text chosen by the file's path; default modes also
// capture the phone's notification classes.
void writeDefaultText(TagFile& file, platform::Registry& registry);

// First step of every start: the folders, the global settings file and, when that was
// missing, the default modes 1 to 5.
void prepareFirstRun(platform::Platform& platform);

// The SIM PIN of a stored "Sim Code" value: a value of at most 8 characters is a plain PIN;
// a longer one is upper-case hex of protected bytes, empty when it cannot be unprotected.
[[nodiscard]] std::wstring unprotectSimCode(platform::DataProtection& protection, std::wstring_view stored);
// The stored form of a PIN; empty when it cannot be protected.
[[nodiscard]] std::wstring protectSimCode(platform::DataProtection& protection, std::wstring_view pin);

}  // namespace cwx
