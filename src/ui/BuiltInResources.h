#pragma once
// The program's built-in pictures, compiled in from the files in resources/ and given to the
// phone's UI at start (platform::Ui::addResources), which loads them by id.
#include <span>

#include "platform/Ui.h"

namespace cwx {

// The tree picture strip of the file picker: five 16 x 15 pictures side by side (open folder,
// closed folder, program, unused, file) on the mask colour 0x00FF00; a 16-colour bitmap.
inline constexpr int kTreePicturesResource = 106;
// The mode pictures: mode N is N + 116 (32 x 32) or N + 123 (64 x 64), PNG on magenta.
inline constexpr int kSmallModePicturesResource = 117;
inline constexpr int kLargeModePicturesResource = 124;

[[nodiscard]] std::span<const platform::Resource> builtInResources();

}  // namespace cwx
