/*
 * Feeds picture bytes built in memory to the BMP, PNG, GIF and JPEG decoders and compares the
 * pixels that come back with known colours. BMP bytes are put together field by field, so odd or
 * broken headers can be made at will; the other formats come from the encoders of libpng, giflib
 * and libjpeg, or from encodePng, and are then cut or patched to make bad files. Refusal tests
 * generally decode the intact bytes first, so that a later failure can be put down to the damage.
 * The small picture from sample() is the common reference for the lossless round trips.
 */
#include "device/screen/PictureFiles.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstring>

#include "device/TempFolder.h"

namespace cwx::device {
namespace {

using platform::ColorRef;

// A ColorRef keeps red in its lowest byte, then green, then blue, so pure red is 0x0000FF and
// cyan, green plus blue, is 0xFFFF00. The BMP writers below have to turn this order round.
constexpr ColorRef kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0, kCyan = 0xFFFF00;

// A 3 x 2 picture: red, green, blue over white, black, cyan.
Image sample() {
    Image image(3, 2, 0);
    // Pixels run row by row from the top, and their number must stay width times height, here 6,
    // because at() is used on the result.
    image.pixels = {kRed, kGreen, kBlue, kWhite, kBlack, kCyan};
    return image;
}

// --- BMP files written by hand, field by field ---

void put(std::string& out, std::uint32_t value, int size) {
    // The lowest byte goes first, as BMP wants: 0x0102 in 2 bytes becomes 02 01. A negative number
    // cast to unsigned comes out in two's complement, which is how negative heights are written.
    for (int n = 0; n < size; ++n)
        out += char((value >> (8 * n)) & 0xFF);
}

// One way of storing the sample picture. Compression 3 makes sampleBmp write the masks after the
// header, and it reserves 12 bytes for them, so such a form must give exactly three, in the order
// red, green, blue.
struct BmpForm {
    const char* name;
    int bits;
    std::uint32_t compression = 0;
    bool topDown = false;
    bool core = false;  // the 12-byte header of old files
    std::vector<std::uint32_t> masks = {};
};

// The sample picture in the form, with a palette of its six colours where the form has one.
std::string sampleBmp(const BmpForm& form) {
    const Image image = sample();
    const std::vector<ColorRef> palette = image.pixels;
    std::string header;
    bool fields = form.compression == 3;
    // The palette is the picture's own six pixels, so an index needs at least 3 bits. Of the forms
    // up to 8 bits, 4 and 8 work, while 1 bit could not hold the indices.
    int paletteSize = form.bits <= 8 ? int(palette.size()) : 0;
    std::string rows;
    for (int n = 0; n < image.height; ++n) {
        // BMP rows normally start with the bottom one. For a height of 2, file row 0 is picture
        // row 1, unless the form is top-down.
        int y = form.topDown ? n : image.height - 1 - n;
        std::string row;
        std::uint32_t bitsSoFar = 0, pending = 0;
        for (int x = 0; x < image.width; ++x) {
            ColorRef c = image.at(x, y);
            unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            if (form.bits <= 8) {
                std::uint32_t index = std::uint32_t(std::find(palette.begin(), palette.end(), c) - palette.begin());
                // The leftmost pixel ends up in the highest bits. In the 4-bit form the top row
                // has the indices 0, 1, 2: the first two make the byte 0x01, and the 2 stays
                // pending until the row ends.
                pending = (pending << form.bits) | index;
                bitsSoFar += std::uint32_t(form.bits);
                if (bitsSoFar % 8 == 0) {
                    row += char(pending & 0xFF);
                    pending = 0;
                }
            } else if (form.bits == 24) {
                row += char(b);
                row += char(g);
                row += char(r);
            } else {
                std::vector<std::uint32_t> masks = form.masks;
                if (masks.empty())
                    masks = form.bits == 16 ? std::vector<std::uint32_t>{0x7C00, 0x3E0, 0x1F}
                                            : std::vector<std::uint32_t>{0xFF0000, 0xFF00, 0xFF};
                std::uint32_t pixel = 0;
                unsigned channel[3] = {r, g, b};
                for (int k = 0; k < 3; ++k) {
                    // The shift is the position of the mask's lowest set bit and top is the
                    // largest value the channel can hold; the 127 rounds to nearest. For the mask
                    // 0x07E0 the shift is 5 and top is 63, so 255 becomes 63 and lands as 0x07E0.
                    // A mask must not be zero, since __builtin_ctz is undefined there. The sample
                    // uses only 0 and 255, so narrow channels lose nothing.
                    int shift = __builtin_ctz(masks[std::size_t(k)]);
                    std::uint32_t top = masks[std::size_t(k)] >> shift;
                    pixel |= ((channel[k] * top + 127) / 255) << shift;
                }
                put(row, pixel, form.bits / 8);
            }
        }
        // Leftover bits move to the high end of a last byte: the pending 2 of the 4-bit form
        // becomes 0x20.
        if (bitsSoFar % 8 != 0)
            row += char((pending << (8 - bitsSoFar % 8)) & 0xFF);
        // Each BMP row takes a multiple of 4 bytes; three 24-bit pixels are 9 bytes and grow to
        // 12.
        while (row.size() % 4 != 0)
            row += '\0';
        rows += row;
    }
    std::uint32_t headerSize = form.core ? 12 : 40;
    std::uint32_t extra = fields ? 12 : 0;
    // The pixels start after the 14-byte file header, the info header, the masks and the palette.
    // An 8-bit form gives 14 + 40 + 6 * 4 = 78, and with the old header 14 + 12 + 6 * 3 = 44.
    std::uint32_t offset = 14 + headerSize + extra + std::uint32_t(paletteSize) * (form.core ? 3 : 4);
    std::string out = "BM";
    put(out, offset + std::uint32_t(rows.size()), 4);
    put(out, 0, 4);
    put(out, offset, 4);
    put(out, headerSize, 4);
    // The old header has 16-bit sizes and no compression field. Nothing in it marks a top-down
    // picture, so a core form has to leave topDown false and compression 0.
    if (form.core) {
        put(out, std::uint32_t(image.width), 2);
        put(out, std::uint32_t(image.height), 2);
        put(out, 1, 2);
        put(out, std::uint32_t(form.bits), 2);
    } else {
        put(out, std::uint32_t(image.width), 4);
        // A negative height is what tells the decoder that the rows run from the top.
        put(out, std::uint32_t(form.topDown ? -image.height : image.height), 4);
        put(out, 1, 2);
        put(out, std::uint32_t(form.bits), 2);
        put(out, form.compression, 4);
        put(out, std::uint32_t(rows.size()), 4);
        put(out, 2835, 4);
        put(out, 2835, 4);
        put(out, std::uint32_t(paletteSize), 4);
        put(out, 0, 4);
    }
    if (fields)
        for (std::uint32_t mask : form.masks)
            put(out, mask, 4);
    for (int n = 0; n < paletteSize; ++n) {
        ColorRef c = palette[std::size_t(n)];
        // Palette entries are stored blue, green, red, with a fourth zero byte except under the
        // old header.
        out += char((c >> 16) & 0xFF);
        out += char((c >> 8) & 0xFF);
        out += char(c & 0xFF);
        if (!form.core)
            out += '\0';
    }
    return out + rows;
}

TEST(BmpDecoder, EveryUncompressedFormReadsTheSamePicture) {
    const BmpForm forms[] = {
        {"24-bit", 24},
        {"24-bit top-down", 24, 0, true},
        {"32-bit", 32},
        {"32-bit bit fields", 32, 3, false, false, {0xFF0000, 0xFF00, 0xFF}},
        {"32-bit bit fields, other order", 32, 3, true, false, {0xFF, 0xFF00, 0xFF0000}},
        {"16-bit 5-5-5", 16},
        {"16-bit 5-6-5 bit fields", 16, 3, false, false, {0xF800, 0x07E0, 0x001F}},
        {"8-bit palette", 8},
        {"8-bit palette top-down", 8, 0, true},
        {"4-bit palette", 4},
        {"old header, 24-bit", 24, 0, false, true},
        {"old header, 8-bit palette", 8, 0, false, true},
    };
    for (const BmpForm& form : forms) {
        auto image = decodeBmp(sampleBmp(form));
        ASSERT_TRUE(image) << form.name;
        EXPECT_EQ(image->width, 3) << form.name;
        EXPECT_EQ(image->height, 2) << form.name;
        // Comparing with one reference means row order, channel order, padding and palette lookup
        // must all come out right for each form.
        EXPECT_EQ(image->pixels, sample().pixels) << form.name;
    }
}

// A BMP of the given header fields around hand-made pixel data and a palette.
std::string bmpAround(int width, int height, int bits, std::uint32_t compression, const std::vector<ColorRef>& palette,
                      const std::string& data) {
    std::string out = "BM";
    // 54 is the 14-byte file header plus the 40-byte info header, and each palette entry takes 4
    // bytes. Width, height, bits and compression are written unchecked, so a caller can make them
    // disagree with the data.
    std::uint32_t offset = 54 + 4 * std::uint32_t(palette.size());
    put(out, offset + std::uint32_t(data.size()), 4);
    put(out, 0, 4);
    put(out, offset, 4);
    put(out, 40, 4);
    put(out, std::uint32_t(width), 4);
    put(out, std::uint32_t(height), 4);
    put(out, 1, 2);
    put(out, std::uint32_t(bits), 2);
    put(out, compression, 4);
    put(out, std::uint32_t(data.size()), 4);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, std::uint32_t(palette.size()), 4);
    put(out, 0, 4);
    for (ColorRef c : palette) {
        out += char((c >> 16) & 0xFF);
        out += char((c >> 8) & 0xFF);
        out += char(c & 0xFF);
        out += '\0';
    }
    return out + data;
}

TEST(BmpDecoder, OneBitPicturesUseTheirTwoColours) {
    // 10 x 1: bits 1011001110 then padding.
    auto image = decodeBmp(bmpAround(10, 1, 1, 0, {kBlack, kWhite}, std::string("\xB3\x80\0\0", 4)));
    ASSERT_TRUE(image);
    // 0xB3 is 10110011 and the top two bits of 0x80 are 10. The highest bit is the leftmost pixel,
    // and a 1 picks the second palette entry, white.
    std::vector<ColorRef> expected = {kWhite, kBlack, kWhite, kWhite, kBlack, kBlack, kWhite, kWhite, kWhite, kBlack};
    EXPECT_EQ(image->pixels, expected);
}

TEST(BmpDecoder, RunLengthPicturesExpandRunsLiteralsAndSkips) {
    const std::vector<ColorRef> palette = {kBlack, kRed, kGreen, kBlue};
    // RLE8, 5 x 3, bottom row first: a literal run of red, green, blue (padded to an even
    // length), a run of 2 black, end of line; a move 2 right and 1 up (skipping the middle row),
    // 1 blue; end of picture.
    std::string rle8("\x00\x03\x01\x02\x03\x00\x02\x00\x00\x00\x00\x02\x02\x01\x01\x03\x00\x01", 18);
    // After the end of line the position is column 0 of the middle row, so the move by 2 and 1
    // lands on column 2 of the top row. The explicit length of 18 is needed because the data holds
    // zero bytes.
    auto eight = decodeBmp(bmpAround(5, 3, 8, 1, palette, rle8));
    ASSERT_TRUE(eight);
    // Pixels the stream jumps over come out as kTransparent, not as palette entry 0, which is
    // black here.
    const ColorRef t = kTransparent;
    std::vector<ColorRef> expected = {t,    t,      kBlue, t,      t,        // top row: after the move
                                      t,    t,      t,     t,      t,        // skipped
                                      kRed, kGreen, kBlue, kBlack, kBlack};  // bottom row
    EXPECT_EQ(eight->pixels, expected);

    // RLE4, 6 x 1: a run of 3 alternating red and green, a literal run of 3 (blue, black, red), end.
    std::string rle4("\x03\x12\x00\x03\x30\x10\x00\x01", 8);
    // The run byte 0x12 holds two indices used in turn, giving 1, 2, 1. The literal indices 3, 0,
    // 1 sit in the bytes 0x30 and 0x10, the last half-byte being filler.
    auto four = decodeBmp(bmpAround(6, 1, 4, 2, palette, rle4));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->pixels, (std::vector<ColorRef>{kRed, kGreen, kRed, kBlue, kBlack, kRed}));
}

TEST(BmpDecoder, BrokenOrOversizedFilesAreRefused) {
    std::string good = sampleBmp({"24-bit", 24});
    ASSERT_TRUE(decodeBmp(good));
    // Returns a copy of the good file with one little-endian field overwritten, so each such case
    // differs from a readable file in that field alone. The places used are 10 for the pixel
    // offset, 14 for the header size, 18 for the width, 22 for the height, 28 for the bit count
    // and 30 for the compression.
    auto with = [&](std::size_t at, std::uint32_t value, int size) {
        std::string bytes = good;
        std::string field;
        put(field, value, size);
        bytes.replace(at, std::size_t(size), field);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"only the signature", "BM"},
        {"pixel rows cut short", good.substr(0, good.size() - 3)},
        {"zero width", with(18, 0, 4)},
        {"wider than allowed", with(18, std::uint32_t(kMaxPictureSide + 1), 4)},
        {"taller than allowed, upside down", with(22, std::uint32_t(-(kMaxPictureSide + 1)), 4)},
        {"an area above the limit", with(22, 4000, 4)},
        {"embedded JPEG", with(30, 4, 4)},
        {"bit count 7", with(28, 7, 2)},
        {"header of 2000 bytes", with(14, 2000, 4)},
        {"pixel offset beyond the file", with(10, 0x7FFFFFFF, 4)},
        {"RLE8 on 24 bits", with(30, 1, 4)},
        {"RLE8 literal run past the end", bmpAround(4, 1, 8, 1, {kBlack, kRed}, std::string("\x00\x08\x01", 3))},
        {"RLE upside down", [&] {
             // The stream is complete, a run of 2 and the end mark, so the height of -1 patched in
             // at byte 22 is what must cause the refusal.
             std::string bytes = bmpAround(2, 1, 8, 1, {kBlack}, std::string("\x02\x00\x00\x01", 4));
             std::string field;
             put(field, std::uint32_t(-1), 4);
             return bytes.replace(22, 4, field);
         }()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodeBmp(c.bytes)) << c.name;
    // An area above the limit is refused before any pixel is made: 4096 x 4000.
    EXPECT_FALSE(pictureSizeAllowed(4096, 4000));
    // The width is the same in both calls, so the area decides: 4096 * 2048 = 8388608 pixels pass,
    // 16384000 do not.
    EXPECT_TRUE(pictureSizeAllowed(4096, 2048));
}

TEST(BmpDecoder, AnIndexOutsideThePaletteReadsAsBlack) {
    auto image = decodeBmp(bmpAround(2, 1, 8, 0, {kRed}, std::string("\x00\x05\0\0", 4)));
    ASSERT_TRUE(image);
    // The palette has one entry, so index 5 points past it. The decoder is expected to put black
    // there and keep the picture instead of refusing it.
    EXPECT_EQ(image->pixels, (std::vector<ColorRef>{kRed, kBlack}));
}

// --- PNG, GIF and JPEG made by the libraries' own encoders ---

std::string pngOf(int width, int height, const std::vector<unsigned char>& rgba) {
    png_image png;
    // libpng's simplified interface needs a zeroed structure with the version set before any call
    // on it.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width);
    png.height = png_uint_32(height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call only works out the size, the second fills the buffer and sets size to the
    // bytes written. The row stride of 0 means rows packed without gaps, so rgba must hold width *
    // height * 4 bytes.
    png_image_write_get_memory_size(png, size, 0, rgba.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr);
    out.resize(size);
    return out;
}

TEST(PngCodec, WrittenPicturesReadBackAndAreCompressed) {
    std::string bytes = encodePng(sample());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto back = decodePng(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, sample().pixels);

    Image screen(240, 320, 0x887B59);
    std::string flat = encodePng(screen);
    // Raw pixels would take 230400 bytes; the limit of a fiftieth is 4608, easily met by a single
    // flat colour if the data is really deflated.
    EXPECT_LT(flat.size(), 240u * 320u * 3u / 50u) << "deflate-compressed, not stored";
    EXPECT_TRUE(encodePng(Image()).empty());

    device::test::TempFolder temp;
    ASSERT_TRUE(savePng(screen, temp.path() / "shot.png"));
    // The folder "missing" was never made, so savePng has to report the failure and not create it.
    EXPECT_FALSE(savePng(screen, temp.path() / "missing" / "shot.png"));
}

TEST(PngCodec, AlphaBelowOneHalfIsTransparent) {
    // The alphas are 255, 127, 128 and 0, which pins the threshold between 127 and 128. A pixel
    // that is kept loses its alpha: blue at 128 reads as full blue, with no blending.
    std::vector<unsigned char> rgba = {255, 0, 0, 255, 0, 255, 0, 127, 0, 0, 255, 128, 9, 9, 9, 0};
    auto image = decodePng(pngOf(4, 1, rgba));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (std::vector<ColorRef>{kRed, kTransparent, kBlue, kTransparent}));
}

TEST(PngCodec, OversizedOrBrokenPngsAreRefused) {
    std::vector<unsigned char> wide(std::size_t(kMaxPictureSide + 1) * 4, 255);
    EXPECT_FALSE(decodePng(pngOf(kMaxPictureSide + 1, 1, wide)));
    std::string good = pngOf(1, 1, {1, 2, 3, 255});
    ASSERT_TRUE(decodePng(good));
    EXPECT_FALSE(decodePng(good.substr(0, good.size() / 2)));
    std::string badCrc = good;
    // Byte 20 is the first byte of the height in the header chunk, after 8 signature, 4 length, 4
    // type and 4 width bytes. Changing it leaves the chunk's stored checksum wrong.
    badCrc[20] = char(badCrc[20] ^ 0x40);
    EXPECT_FALSE(decodePng(badCrc));
}

// Describes a one-frame GIF for gifOf. The indices refer to its four colours, red, green, blue and
// white, and gifOf slices them by row without checking that there are enough.
struct GifSpec {
    int screenWidth, screenHeight;
    int left, top, width, height;
    bool interlace;
    int transparent;  // -1 none
    std::vector<unsigned char> indices;  // width x height in picture order
};

int writeToString(GifFileType* gif, const GifByteType* data, int length) {
    // UserData is the string handed to EGifOpen. Returning the full length tells giflib that the
    // write succeeded.
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), std::size_t(length));
    return length;
}

std::string gifOf(const GifSpec& spec) {
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToString, &error);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // The version has to be set before the screen descriptor, because that call writes the file
    // signature.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 2, 0, map);
    if (spec.transparent >= 0) {
        // The 0x01 flag says that the fourth byte names a transparent index. The block applies to
        // the image that follows, so it must come before the image descriptor.
        GifByteType control[4] = {0x01, 0, 0, GifByteType(spec.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlace, nullptr);
    std::vector<int> order;
    if (spec.interlace) {
        // giflib writes lines in the order given, so the four interlace passes are laid out here:
        // from 0 and 4 in steps of 8, from 2 in steps of 4, from 1 in steps of 2. Ten rows go out
        // as 0 8, 4, 2 6, 1 3 5 7 9.
        for (int start : {0, 4, 2, 1})
            for (int y = start; y < spec.height; y += start == 0 || start == 4 ? 8 : start == 2 ? 4 : 2)
                order.push_back(y);
    } else {
        for (int y = 0; y < spec.height; ++y)
            order.push_back(y);
    }
    for (int y : order) {
        std::vector<GifPixelType> line(spec.indices.begin() + y * spec.width, spec.indices.begin() + (y + 1) * spec.width);
        EGifPutLine(gif, line.data(), spec.width);
    }
    // Closing writes the trailer, so out is complete only after this. giflib made its own copy of
    // the colour map, which is why the map is freed separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

TEST(GifDecoder, TheFirstFrameLandsOnTheLogicalScreenWithItsTransparency) {
    // A 2 x 10 frame at (1, 0) of a 4 x 10 screen, interlaced or not; index 3 transparent.
    std::vector<unsigned char> indices;
    for (int y = 0; y < 10; ++y) {
        // The colour depends on the row, so rows left in interlaced order would show up as wrong
        // colours.
        indices.push_back(static_cast<unsigned char>(y % 3));
        indices.push_back(3);
    }
    for (bool interlace : {false, true}) {
        auto image = decodeGif(gifOf({4, 10, 1, 0, 2, 10, interlace, 3, indices}));
        ASSERT_TRUE(image) << interlace;
        ASSERT_EQ(image->width, 4);
        ASSERT_EQ(image->height, 10);
        const ColorRef byIndex[] = {kRed, kGreen, kBlue};
        for (int y = 0; y < 10; ++y) {
            EXPECT_EQ(image->at(0, y), kTransparent) << "outside the frame";
            EXPECT_EQ(image->at(1, y), byIndex[y % 3]) << "row " << y << (interlace ? " interlaced" : "");
            EXPECT_EQ(image->at(2, y), kTransparent) << "the transparent index";
        }
    }
    // Without a transparent index, index 3 is white.
    auto opaque = decodeGif(gifOf({2, 1, 0, 0, 2, 1, false, -1, {3, 0}}));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->pixels, (std::vector<ColorRef>{kWhite, kRed}));
}

TEST(GifDecoder, BrokenOrOversizedGifsAreRefused) {
    std::string good = gifOf({2, 2, 0, 0, 2, 2, false, -1, {0, 1, 2, 3}});
    ASSERT_TRUE(decodeGif(good));
    // The header and screen descriptor take 13 bytes and the palette 12 more, so 20 bytes end
    // inside the palette.
    EXPECT_FALSE(decodeGif(good.substr(0, 20)));
    EXPECT_FALSE(decodeGif("GIF89a"));
    // A screen of no size takes the frame's size.
    auto noScreen = decodeGif(gifOf({0, 0, 0, 0, 2, 2, false, -1, {0, 1, 2, 3}}));
    ASSERT_TRUE(noScreen);
    EXPECT_EQ(noScreen->width, 2);
    // A frame wider than allowed is refused before its pixels are read.
    std::string wide = good;
    // An image descriptor starts with a comma, and no earlier byte of this file has that value.
    // Left and top take the next 4 bytes, so the width is at 5 and 6, low byte first, and becomes
    // 0x7FFF.
    std::size_t descriptor = wide.find(',');
    ASSERT_NE(descriptor, std::string::npos);
    wide[descriptor + 5] = char(0xFF);
    wide[descriptor + 6] = char(0x7F);
    EXPECT_FALSE(decodeGif(wide));
}

std::string jpegOf(int width, int height, ColorRef colour) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // libjpeg needs its error handler in place before the compressor is created.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself and sets pointer and size when
    // compression finishes. The caller owns it, so it is copied into the string and then freed.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality comes
    // after, or the defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row;
    for (int x = 0; x < width; ++x)
        row.insert(row.end(), {static_cast<unsigned char>(colour & 0xFF), static_cast<unsigned char>((colour >> 8) & 0xFF),
                               static_cast<unsigned char>((colour >> 16) & 0xFF)});
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The same row is written
    // each time, as the picture has one colour.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

TEST(JpegDecoder, APictureReadsBackCloseToItsColours) {
    // The channels are 192, 96 and 48 for red, green and blue, far enough apart that a swap would
    // break the tolerance of 6 left for JPEG's losses.
    const ColorRef colour = 0x3060C0;
    auto image = decodeJpeg(jpegOf(24, 16, colour));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 24);
    ASSERT_EQ(image->height, 16);
    for (ColorRef c : {image->at(0, 0), image->at(23, 15), image->at(12, 8)})
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((c >> shift) & 0xFF), int((colour >> shift) & 0xFF), 6) << shift;
}

TEST(JpegDecoder, BrokenOrOversizedJpegsAreRefused) {
    std::string good = jpegOf(8, 8, kWhite);
    ASSERT_TRUE(decodeJpeg(good));
    EXPECT_FALSE(decodeJpeg(std::string("\xFF\xD8\xFF\xE0garbage", 11)));
    // The frame header's height and width (after FFC0, length, precision).
    std::string huge = good;
    std::size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // Sizes are stored high byte first, so only the upper half changes and the height of 8 becomes
    // 0x2008, or 8200 lines.
    huge[frame + 5] = char(0x20);  // height 0x2000
    EXPECT_FALSE(decodeJpeg(huge));
}

TEST(PictureFiles, TheFormatIsKnownByTheFirstBytesNotTheName) {
    Image expected = sample();
    struct Case {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"BMP", sampleBmp({"24-bit", 24}), true},
        {"PNG", encodePng(expected), true},
        {"GIF", gifOf({2, 1, 0, 0, 2, 1, false, -1, {0, 1}}), true},
        {"JPEG", jpegOf(4, 4, kWhite), true},
        {"text", "hello, this is no picture", false},
        {"empty", "", false},
        {"a BMP signature over PNG bytes", "BM" + encodePng(expected).substr(2), false},
    };
    // The last case shows that the signature alone picks the decoder: bytes that start with BM
    // fail as a BMP, and PNG is not tried as a fallback.
    for (const Case& c : cases)
        EXPECT_EQ(decodePicture(c.bytes).has_value(), c.decodes) << c.name;
    EXPECT_EQ(decodePicture(encodePng(expected))->pixels, expected.pixels);
}

}  // namespace
}  // namespace cwx::device
