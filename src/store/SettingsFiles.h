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

// Replaces the text with the default text chosen by the file's path (set by load, even a
// failed one): "CWXPhone" the global settings, else "CWXMode1" to "CWXMode5" that default mode
// followed by the phone's notification classes; independently "CWXLog" the log settings.
// Any other path leaves the text as it was. Texts have LF line ends and no final line end
// after the closing tag.
void writeDefaultText(TagFile& file, platform::Registry& registry);

// First step of every start: the folders CWXIcons, CWXModes and CWXLang below the install
// folder; then, only when the global settings file does not load or holds no entries, those of
// the default modes 1 to 5 that do not load and, last, the global settings file. Written last,
// the global file marks first run as complete: a start that ends before it is completed by the
// next. A global file that holds no entries, and a settings file too large to read, are kept
// beside their place ("<name>.damaged") before they are written afresh, and the log says so.
void prepareFirstRun(platform::FileSystem& files, platform::Registry& registry, platform::Processes& processes,
                     platform::Log& log);
// The same without reports (benchmarks).
void prepareFirstRun(platform::FileSystem& files, platform::Registry& registry, platform::Processes& processes);
// The same over the ports of the program's wiring.
void prepareFirstRun(platform::Platform& platform);

// The SIM PIN of a stored "Sim Code" value: a value of at most 8 characters is a plain PIN
// used unchanged; a longer one is hex of the protected UTF-16LE bytes of the PIN, and gives ""
// when it is not hex or cannot be unprotected (altered, or from another device).
[[nodiscard]] std::wstring unprotectSimCode(platform::DataProtection& protection, std::wstring_view stored);
// The stored form of a PIN: the UTF-16LE bytes of the PIN (no terminating zero) protected
// for this device, as upper-case hex, two digits per byte. "" for an empty PIN, and when the
// PIN cannot be protected.
[[nodiscard]] std::wstring protectSimCode(platform::DataProtection& protection, std::wstring_view pin);

}  // namespace cwx
