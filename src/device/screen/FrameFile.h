#pragma once
// A window drawn for the composition of the whole screen, handed from the window's owner to
// the composing process through a file of state/screens/: "CWXF", width and height (32-bit
// little-endian each), then width x height pixels 0x00BBGGRR, 32-bit little-endian, row by row.
#include <filesystem>
#include <optional>

#include "device/screen/Image.h"

namespace cwx::device {

// The largest side of a frame; anything larger is not read.
inline constexpr int kMaxFrameSide = 4096;

bool writeFrameFile(const Image& image, const std::filesystem::path& file);
// nullopt for a missing file or anything that is not exactly one well-formed frame.
[[nodiscard]] std::optional<Image> readFrameFile(const std::filesystem::path& file);

}  // namespace cwx::device
