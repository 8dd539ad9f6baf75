#pragma once
// Picture files: BMP, GIF, JPEG and PNG read into Images, and PNG written (libpng).
// Decoders take the file's bytes from outside the device and never trust them: every size is
// bounded before anything is allocated, and a file that does not decode gives nullopt.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "device/screen/Image.h"

namespace cwx::device {

// The largest picture read: each side and the whole area, in pixels; files above kMaxPictureBytes
// are not read at all.
inline constexpr int kMaxPictureSide = 4096;
inline constexpr std::size_t kMaxPicturePixels = std::size_t(4096) * 2048;
inline constexpr std::size_t kMaxPictureBytes = std::size_t(32) << 20;

// Pure magenta: the transparent colour of every picture. Pixels that a file marks transparent
// (PNG alpha below one half, GIF's transparent index, BMP pixels an RLE run skips) read as it.
inline constexpr platform::ColorRef kTransparent = 0xFF00FF;

// The format by the file's first bytes, then its decoder.
[[nodiscard]] std::optional<Image> decodePicture(std::string_view bytes);
// BMP: 1, 4, 8, 16, 24 and 32 bits, RLE4 and RLE8, bit fields, bottom-up and top-down, the
// old 12-byte header too.
[[nodiscard]] std::optional<Image> decodeBmp(std::string_view bytes);
[[nodiscard]] std::optional<Image> decodePng(std::string_view bytes);
// GIF: the first frame on the picture's logical screen.
[[nodiscard]] std::optional<Image> decodeGif(std::string_view bytes);
[[nodiscard]] std::optional<Image> decodeJpeg(std::string_view bytes);

// An 8-bit RGB PNG (zlib-compressed); empty when the image cannot be encoded.
[[nodiscard]] std::string encodePng(const Image& image);
// Writes encodePng to file; false when it cannot be written.
bool savePng(const Image& image, const std::filesystem::path& file);

// True when width x height is a picture size the decoders accept.
[[nodiscard]] bool pictureSizeAllowed(long long width, long long height);

}  // namespace cwx::device
