#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace cwx {

// The file names (with extension, without folder) of the files of a folder whose names end with
// the extension, case ignored, in the order the folder lists them. Folders are left out; a
// folder that does not exist gives none. The empty folder is the root.
[[nodiscard]] std::vector<std::wstring> listRingTones(platform::FileSystem& files, std::wstring_view folder,
                                                      std::wstring_view extension);

// The phone's system sounds: the ".wav" files of "\windows", lower-cased, without ".wav".
[[nodiscard]] std::vector<std::wstring> listSystemSounds(platform::FileSystem& files);

// The folder the phone keeps its ring tones in, lower-cased: the folder part of the "Directory"
// value of the ring sound category ("\windows\rings" when that is "\windows"); "\windows\rings"
// too when the category is missing.
[[nodiscard]] std::wstring ringToneFolder(platform::Registry& registry);

// Every ring tone offered: the ".wma" files of "\windows" and the ring tones of every kind in
// the ring tone folder.
[[nodiscard]] std::vector<std::wstring> listAllRingTones(platform::FileSystem& files, platform::Registry& registry);

}  // namespace cwx
