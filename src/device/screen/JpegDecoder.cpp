// JPEG pictures through libjpeg(-turbo). libjpeg reports errors by a long jump, so the jump
// target and every call into the library live in one function that holds no C++ object
// with a destructor; the output rows go into a buffer made before it.
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "device/screen/PictureFiles.h"

namespace cwx::device {

namespace {

// More scans than any real progressive file has; a file that asks for more would take
// unbounded time to decode.
constexpr int kMaxScans = 100;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void quiet(j_common_ptr) {}

void watchScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans)
        fail(info);
}

// The size of the picture (first call, rgb empty) or its RGB rows (second call, rgb sized).
// false when the file does not decode or is too large.
bool runDecoder(std::string_view bytes, unsigned& width, unsigned& height, std::vector<unsigned char>* rgb) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = fail;
    errors.base.output_message = quiet;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = watchScans;
    info.progress = &progress;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !pictureSizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = info.image_width;
    height = info.image_height;
    if (rgb == nullptr || rgb->size() != std::size_t(width) * height * 3) {
        jpeg_destroy_decompress(&info);
        return true;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_width != width || info.output_height != height || info.output_components != 3) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb->data() + std::size_t(info.output_scanline) * width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

std::optional<Image> decodeJpeg(std::string_view bytes) {
    if (bytes.size() < 4 || bytes.size() > kMaxPictureBytes)
        return std::nullopt;
    unsigned width = 0, height = 0;
    if (!runDecoder(bytes, width, height, nullptr))
        return std::nullopt;
    std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
    unsigned checkedWidth = width, checkedHeight = height;
    if (!runDecoder(bytes, checkedWidth, checkedHeight, &rgb) || checkedWidth != width || checkedHeight != height)
        return std::nullopt;
    Image image(int(width), int(height), 0);
    for (std::size_t n = 0; n < image.pixels.size(); ++n)
        image.pixels[n] = platform::ColorRef(rgb[3 * n]) | platform::ColorRef(rgb[3 * n + 1]) << 8 |
                          platform::ColorRef(rgb[3 * n + 2]) << 16;
    return image;
}

}  // namespace cwx::device
