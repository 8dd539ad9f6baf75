#include "device/screen/Image.h"

#include <array>
#include <fstream>
#include <string>

namespace cwx::device {

void Image::fill(platform::Rect rect, platform::ColorRef color) {
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x)
            set(x, y, color);
}

void Image::frame(platform::Rect rect, platform::ColorRef color) {
    fill({rect.x, rect.y, rect.width, 1}, color);
    fill({rect.x, rect.y + rect.height - 1, rect.width, 1}, color);
    fill({rect.x, rect.y, 1, rect.height}, color);
    fill({rect.x + rect.width - 1, rect.y, 1, rect.height}, color);
}

namespace {

std::uint32_t crc32(const std::string& bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBig32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putBig32(out, std::uint32_t(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    putBig32(out, crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlibStored(const std::string& raw) {
    std::string out = "\x78\x01";
    std::size_t at = 0;
    do {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        out += char(last ? 1 : 0);
        out += char(n & 0xFF);
        out += char(n >> 8);
        out += char(~n & 0xFF);
        out += char((~n >> 8) & 0xFF);
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(out, (b << 16) | a);
    return out;
}

}  // namespace

namespace {
std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return value;
}
}  // namespace

std::optional<Image> decodeBmp(std::string_view bytes) {
    if (bytes.size() < 54 || bytes.substr(0, 2) != "BM")
        return std::nullopt;
    std::size_t offset = little(bytes, 10, 4);
    int width = static_cast<std::int32_t>(little(bytes, 18, 4));
    int height = static_cast<std::int32_t>(little(bytes, 22, 4));
    int bits = int(little(bytes, 28, 2));
    bool topDown = height < 0;
    height = topDown ? -height : height;
    if (little(bytes, 30, 4) != 0 || (bits != 24 && bits != 32) || width <= 0 || height <= 0 || width > 4096 ||
        height > 4096)
        return std::nullopt;
    std::size_t stride = (std::size_t(width) * std::size_t(bits / 8) + 3) / 4 * 4;
    if (offset + stride * std::size_t(height) > bytes.size())
        return std::nullopt;
    Image image(width, height, 0);
    for (int y = 0; y < height; ++y) {
        std::size_t row = offset + stride * std::size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            std::size_t at = row + std::size_t(x) * std::size_t(bits / 8);
            // Stored blue, green, red: 0x00BBGGRR is the same three bytes read little-endian backwards.
            platform::ColorRef blue = static_cast<unsigned char>(bytes[at]);
            platform::ColorRef green = static_cast<unsigned char>(bytes[at + 1]);
            platform::ColorRef red = static_cast<unsigned char>(bytes[at + 2]);
            image.set(x, y, (blue << 16) | (green << 8) | red);
        }
    }
    return image;
}

bool savePng(const Image& image, const std::filesystem::path& file) {
    std::string header;
    putBig32(header, std::uint32_t(image.width));
    putBig32(header, std::uint32_t(image.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    std::string raw;
    raw.reserve(std::size_t(image.height) * (1 + 3 * std::size_t(image.width)));
    for (int y = 0; y < image.height; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < image.width; ++x) {
            platform::ColorRef c = image.at(x, y);
            raw += char(c & 0xFF);
            raw += char((c >> 8) & 0xFF);
            raw += char((c >> 16) & 0xFF);
        }
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlibStored(raw));
    putChunk(png, "IEND", "");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), std::streamsize(png.size()));
    return bool(out);
}

}  // namespace cwx::device
