// Picture files a user puts in the picture folder: every decoder on any bytes. A decoded
// picture keeps to the size limits and holds exactly its pixels; the format is tried by its
// signature and each decoder is also run on the bytes directly.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "device/screen/PictureFiles.h"

namespace {
void checkImage(const std::optional<cwx::device::Image>& image) {
    if (!image)
        return;
    CHECK(cwx::device::pictureSizeAllowed(image->width, image->height));
    CHECK(image->pixels.size() == std::size_t(image->width) * std::size_t(image->height));
    for (cwx::platform::ColorRef c : image->pixels)
        CHECK((c & 0xFF000000u) == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (size == 0)
        return 0;
    // The first byte picks a decoder directly, so each sees data without its signature too.
    std::string_view rest = bytes.substr(1);
    switch (data[0] % 5) {
    case 0: checkImage(cwx::device::decodeBmp(rest)); break;
    case 1: checkImage(cwx::device::decodeGif(rest)); break;
    case 2: checkImage(cwx::device::decodeJpeg(rest)); break;
    case 3: checkImage(cwx::device::decodePng(rest)); break;
    default: break;
    }
    auto image = cwx::device::decodePicture(bytes);
    checkImage(image);
    // What decodes can be written again and reads back the same.
    if (image && image->pixels.size() <= 4096) {
        auto again = cwx::device::decodePng(cwx::device::encodePng(*image));
        CHECK(again && again->pixels == image->pixels);
    }
    return 0;
}
