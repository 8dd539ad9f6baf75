/*
 * Picks a picture's decoder by its leading bytes and defines the size test the decoders share.
 */
#include "device/screen/PictureFiles.h"

namespace cwx::device {

bool pictureSizeAllowed(long long width, long long height) {
    // The sides are tested first, so the casts see small positive values and the product cannot
    // overflow. 4096 x 4096 passes on its sides but fails on area.
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           std::size_t(width) * std::size_t(height) <= kMaxPicturePixels;
}

std::optional<Image> decodePicture(std::string_view bytes) {
    if (bytes.size() > kMaxPictureBytes)
        return std::nullopt;
    if (bytes.starts_with("BM"))
        return decodeBmp(bytes);
    if (bytes.starts_with("GIF8"))
        return decodeGif(bytes);
    if (bytes.starts_with("\xFF\xD8\xFF"))
        return decodeJpeg(bytes);
    if (bytes.starts_with("\x89PNG\r\n\x1A\n"))
        return decodePng(bytes);
    return std::nullopt;
}

}  // namespace cwx::device
