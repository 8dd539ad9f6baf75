/*
 * Turns an Image into one flat byte string and back. The writer builds the whole file in memory
 * before touching the disk; the reader bounds the file's size before loading it, then checks the
 * magic, the sides and the exact length, and fills in pixels only once all of these agree. Both
 * directions go through putWord and getWord, which fix the byte order whatever the host's own
 * order is.
 */
#include "device/screen/FrameFile.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace cwx::device {

namespace {

constexpr char kMagic[4] = {'C', 'W', 'X', 'F'};
constexpr std::size_t kHeaderSize = 12;

void putWord(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The caller makes sure that at + 3 is inside the string. The cast through unsigned char keeps a
// byte such as 0xFF from being sign-extended into the higher bits.
std::uint32_t getWord(const std::string& in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(in[at + std::size_t(i)])) << (8 * i);
    return value;
}

}  // namespace

bool writeFrameFile(const Image& image, const std::filesystem::path& file) {
    if (image.width < 0 || image.height < 0 || image.width > kMaxFrameSide || image.height > kMaxFrameSide)
        return false;
    std::string bytes(kMagic, sizeof kMagic);
    putWord(bytes, std::uint32_t(image.width));
    putWord(bytes, std::uint32_t(image.height));
    bytes.reserve(kHeaderSize + image.pixels.size() * 4);
    for (platform::ColorRef pixel : image.pixels)
        putWord(bytes, pixel);
    // Written aside and renamed, so a reader never sees half a frame.
    auto partial = file;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.good())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    return !error;
}

std::optional<Image> readFrameFile(const std::filesystem::path& file) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    constexpr std::uintmax_t kMaxBytes = kHeaderSize + std::uintmax_t(kMaxFrameSide) * kMaxFrameSide * 4;
    if (error || size < kHeaderSize || size > kMaxBytes)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length is tested again because the file can change between file_size and the read.
    if (bytes.size() < kHeaderSize || bytes.compare(0, 4, kMagic, 4) != 0)
        return std::nullopt;
    std::uint32_t width = getWord(bytes, 4);
    std::uint32_t height = getWord(bytes, 8);
    // The sides are bounded before they are multiplied, so the product stays within 4096 x 4096 x
    // 4. A 2 x 3 frame must be exactly 12 + 24 = 36 bytes long.
    if (width > std::uint32_t(kMaxFrameSide) || height > std::uint32_t(kMaxFrameSide) ||
        bytes.size() != kHeaderSize + std::size_t(width) * height * 4)
        return std::nullopt;
    Image image(int(width), int(height), 0);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = getWord(bytes, kHeaderSize + 4 * i);
    return image;
}

}  // namespace cwx::device
