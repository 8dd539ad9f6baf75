// PNG pictures through libpng's simplified interface: read any PNG as 8-bit RGBA, write 8-bit RGB.
#include <png.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "device/screen/PictureFiles.h"

namespace cwx::device {

// Works in two steps: the begin call reads the header, which gives the size to check before the
// pixel buffer is allocated, and the finish call decodes into that buffer.
std::optional<Image> decodePng(std::string_view bytes) {
    if (bytes.size() < 8 || bytes.size() > kMaxPictureBytes)
        return std::nullopt;
    png_image png;
    // libpng's simplified interface needs the structure zeroed and its version set before the
    // first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0)
        return std::nullopt;
    if (!pictureSizeAllowed(png.width, png.height)) {
        png_image_free(&png);
        return std::nullopt;
    }
    // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
    // which derives the buffer size from it.
    png.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    Image image(int(png.width), int(png.height), kTransparent);
    for (std::size_t n = 0; n < image.pixels.size(); ++n) {
        const unsigned char* p = &rgba[4 * n];
        // Alpha becomes a plain yes or no: from 128 up the colour is taken unblended, below that
        // the kTransparent fill remains.
        if (p[3] >= 128)
            image.pixels[n] = platform::ColorRef(p[0]) | platform::ColorRef(p[1]) << 8 | platform::ColorRef(p[2]) << 16;
    }
    return image;
}

// The pixel count must match the sides, as libpng reads width x height pixels from the buffer.
// kTransparent gets no special treatment and is written as magenta.
std::string encodePng(const Image& image) {
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != std::size_t(image.width) * std::size_t(image.height))
        return {};
    std::vector<unsigned char> rgb(image.pixels.size() * 3);
    for (std::size_t n = 0; n < image.pixels.size(); ++n) {
        platform::ColorRef c = image.pixels[n];
        // Red is the lowest byte: 0x00FF8000 becomes red 0, green 128, blue 255.
        rgb[3 * n] = static_cast<unsigned char>(c & 0xFF);
        rgb[3 * n + 1] = static_cast<unsigned char>((c >> 8) & 0xFF);
        rgb[3 * n + 2] = static_cast<unsigned char>((c >> 16) & 0xFF);
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // Finds out the encoded size without storing anything; the second call fills the buffer and
    // sets size to the bytes written, to which out is then trimmed.
    if (png_image_write_get_memory_size(png, size, 0, rgb.data(), 0, nullptr) == 0)
        return {};
    std::string out(size, '\0');
    if (png_image_write_to_memory(&png, out.data(), &size, 0, rgb.data(), 0, nullptr) == 0)
        return {};
    out.resize(size);
    return out;
}

bool savePng(const Image& image, const std::filesystem::path& file) {
    // Encoded before the file is opened, so an image that cannot be encoded leaves an existing
    // file as it was.
    std::string png = encodePng(image);
    if (png.empty())
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), std::streamsize(png.size()));
    // Flushing pushes out buffered bytes, so a write that fails late still gives false, as does a
    // file that did not open.
    return bool(out.flush());
}

}  // namespace cwx::device
