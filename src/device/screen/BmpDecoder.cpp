// BMP pictures: the Windows bitmap file in all the forms a phone's picture folder may hold.
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "device/screen/PictureFiles.h"

namespace cwx::device {

namespace {

// Values of the header's compression field that this decoder accepts.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

// Reads size bytes, lowest first: 34 12 gives 0x1234. It checks no bounds, so callers must have
// made sure the range lies in the file.
std::uint32_t little(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
    return value;
}

// Red sits in the lowest byte, the reverse of the blue, green, red order in the file, so callers
// pass the bytes from last to first.
platform::ColorRef rgb(unsigned red, unsigned green, unsigned blue) {
    return platform::ColorRef(red & 0xFF) | platform::ColorRef(green & 0xFF) << 8 | platform::ColorRef(blue & 0xFF) << 16;
}

// One channel of a bit-field pixel, scaled to 8 bits (5 bits of 31 give 255).
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t top = 0;  // the channel's largest value
    explicit Channel(std::uint32_t m) : mask(m) {
        if (m == 0)
            return;
        // The mask 0x03E0 gives shift 5 and top 31. A zero mask leaves top at 0, and read then
        // returns 0 instead of dividing by it.
        shift = std::countr_zero(m);
        top = m >> shift;
    }
    [[nodiscard]] unsigned read(std::uint32_t pixel) const {
        if (top == 0)
            return 0;
        // 64 bits, because a wide channel times 255 would overflow 32. Adding half of top rounds
        // to nearest: 16 of 31 gives (4080 + 15) / 31 = 132.
        std::uint64_t value = (pixel & mask) >> shift;
        return unsigned((value * 255 + top / 2) / top);
    }
};

// The pixel rows of an RLE-compressed picture, as palette indices; -1 where the runs skip.
std::optional<std::vector<int>> expandRle(std::string_view data, int width, int height, bool four) {
    // Rows stay in file order, bottom row first; decodeBmp turns them over. Skipped pixels keep -1
    // so that they can stay transparent.
    std::vector<int> indices(std::size_t(width) * std::size_t(height), -1);
    int x = 0, y = 0;
    std::size_t at = 0;
    auto put = [&](int index) {
        // Pixels outside the picture are dropped but x still advances, so a bad run cannot write
        // outside the vector or spill into the next row.
        if (x < width && y < height)
            indices[std::size_t(y) * std::size_t(width) + std::size_t(x)] = index;
        ++x;
    };
    while (at + 1 < data.size()) {
        auto count = static_cast<unsigned char>(data[at]);
        auto value = static_cast<unsigned char>(data[at + 1]);
        at += 2;
        if (count > 0) {
            // With four bits the two halves of the byte alternate, high half first: count 5 and
            // value 0x12 give 1 2 1 2 1.
            for (int n = 0; n < count && x < width; ++n)
                put(four ? (n % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return indices;
        } else if (value == 2) {  // move
            if (at + 1 >= data.size())
                return std::nullopt;
            // The two bytes are unsigned steps, so a move goes only right and on to later rows. It
            // may leave the picture, which put and the row check below tolerate.
            x += static_cast<unsigned char>(data[at]);
            y += static_cast<unsigned char>(data[at + 1]);
            at += 2;
        } else {  // a literal run of value indices, padded to an even byte count
            // Five 4-bit pixels take 3 bytes and one byte of padding. Only the pixel bytes must be
            // present; if the padding is cut off, the loop simply ends.
            std::size_t length = four ? (std::size_t(value) + 1) / 2 : value;
            if (at + length > data.size())
                return std::nullopt;
            for (int n = 0; n < value; ++n) {
                auto byte = static_cast<unsigned char>(data[at + std::size_t(four ? n / 2 : n)]);
                put(four ? (n % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            at += length + (length % 2);
        }
        if (y >= height)
            return indices;
    }
    return indices;  // a picture without its end mark keeps what it has
}

}  // namespace

// Works through header, channel masks, palette and pixels in that order, since each step fixes
// where the next one lies or how it is read. A malformed or unsupported file gives nullopt, while
// a short palette or an RLE stream without its end mark still gives a picture.
std::optional<Image> decodeBmp(std::string_view bytes) {
    // 26 bytes are the 14-byte file header plus the smallest information header, 12 bytes, so the
    // reads of offset and header size are in range.
    if (bytes.size() < 26 || bytes.substr(0, 2) != "BM")
        return std::nullopt;
    std::uint32_t offset = little(bytes, 10, 4);
    std::uint32_t headerSize = little(bytes, 14, 4);
    // The 12-byte header has 16-bit sizes, no compression field and 3-byte palette entries.
    bool core = headerSize == 12;
    if (!core && (headerSize < 40 || headerSize > 256))
        return std::nullopt;
    // With the whole header known to be present, the fixed fields read below need no checks of
    // their own.
    if (14 + std::size_t(headerSize) > bytes.size())
        return std::nullopt;
    // Widened to long long so that negating a height of -2147483648 cannot overflow. A negative
    // height means the rows are stored top first.
    long long width = core ? (long long)little(bytes, 18, 2) : (long long)static_cast<std::int32_t>(little(bytes, 18, 4));
    long long height = core ? (long long)little(bytes, 20, 2) : (long long)static_cast<std::int32_t>(little(bytes, 22, 4));
    int bits = int(little(bytes, core ? 24 : 28, 2));
    std::uint32_t compression = core ? kRgb : little(bytes, 30, 4);
    bool topDown = height < 0;
    height = topDown ? -height : height;
    // Must come before the narrowing to int and before memory is taken for the pixels.
    if (!pictureSizeAllowed(width, height))
        return std::nullopt;

    std::size_t paletteAt = 14 + headerSize;
    std::array<std::uint32_t, 4> masks{};
    bool fields = compression == kBitFields || compression == kAlphaBitFields;
    if (fields) {
        // Headers of 52 bytes or more contain the masks, at 14 + 40 = 54. With a shorter header
        // they follow it and push the palette back by 12 or 16 bytes.
        std::size_t masksAt = headerSize >= 52 ? 54 : paletteAt;
        std::size_t count = compression == kAlphaBitFields ? 4 : 3;
        if (masksAt + 4 * count > bytes.size())
            return std::nullopt;
        for (std::size_t n = 0; n < count; ++n)
            masks[n] = little(bytes, masksAt + 4 * n, 4);
        if (headerSize < 52)
            paletteAt += 4 * count;
    }

    bool valid = (compression == kRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                 (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4) ||
                 (fields && (bits == 16 || bits == 32));
    // RLE rows are written to the image bottom first, so a top-down RLE picture is refused.
    if (!valid || ((compression == kRle8 || compression == kRle4) && topDown))
        return std::nullopt;
    // Uncompressed 16-bit pixels have 5 bits per channel. These fixed masks let them share the
    // bit-field path.
    if (compression == kRgb && bits == 16)
        masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (compression == kRgb && bits == 32)
        masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};

    std::vector<platform::ColorRef> palette;
    if (bits <= 8) {
        std::uint32_t used = core ? 0 : little(bytes, 46, 4);
        // A count of 0, or one larger than the depth can index, means the full table: 256 entries
        // at 8 bits.
        std::size_t count = used == 0 || used > (1u << bits) ? std::size_t(1) << bits : used;
        std::size_t entry = core ? 3 : 4;
        // Stops at the end of the file or where the pixels begin, so a palette cut short keeps its
        // whole entries.
        for (std::size_t n = 0; n < count && paletteAt + entry * (n + 1) <= bytes.size() && paletteAt + entry * (n + 1) <= offset;
             ++n) {
            std::size_t at = paletteAt + entry * n;
            palette.push_back(rgb(static_cast<unsigned char>(bytes[at + 2]), static_cast<unsigned char>(bytes[at + 1]),
                                  static_cast<unsigned char>(bytes[at])));
        }
        if (palette.empty())
            return std::nullopt;
    }
    // An index beyond the palette becomes black instead of reading past it.
    auto colourOf = [&](int index) { return index >= 0 && std::size_t(index) < palette.size() ? palette[std::size_t(index)] : 0; };

    // substr would throw on an offset past the end.
    if (offset > bytes.size())
        return std::nullopt;
    std::string_view data = bytes.substr(offset);
    int w = int(width), h = int(height);
    Image image(w, h, kTransparent);

    if (compression == kRle8 || compression == kRle4) {
        auto indices = expandRle(data, w, h, compression == kRle4);
        if (!indices)
            return std::nullopt;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (int index = (*indices)[std::size_t(y) * std::size_t(w) + std::size_t(x)]; index >= 0)
                    image.set(x, h - 1 - y, colourOf(index));
        return image;
    }

    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 * 4 = 12 bytes.
    // The size check that follows covers the pixel reads in the loop.
    std::size_t stride = (std::size_t(w) * std::size_t(bits) + 31) / 32 * 4;
    if (stride * std::size_t(h) > data.size())
        return std::nullopt;
    Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int y = 0; y < h; ++y) {
        std::size_t row = stride * std::size_t(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            platform::ColorRef colour = 0;
            if (bits <= 8) {
                std::size_t bit = std::size_t(x) * std::size_t(bits);
                auto byte = static_cast<unsigned char>(data[row + bit / 8]);
                // The leftmost pixel is in the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0.
                int index = (byte >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1);
                colour = colourOf(index);
            } else if (bits == 24) {
                std::size_t at = row + std::size_t(x) * 3;
                colour = rgb(static_cast<unsigned char>(data[at + 2]), static_cast<unsigned char>(data[at + 1]),
                             static_cast<unsigned char>(data[at]));
            } else {
                std::uint32_t pixel = little(data, row + std::size_t(x) * std::size_t(bits / 8), bits / 8);
                colour = rgb(red.read(pixel), green.read(pixel), blue.read(pixel));
            }
            image.set(x, y, colour);
        }
    }
    return image;
}

}  // namespace cwx::device
