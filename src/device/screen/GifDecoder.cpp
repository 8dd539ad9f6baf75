// GIF pictures through giflib: the first frame, drawn on the file's logical screen. Records
// are read one by one (not slurped) so that each frame's size is checked before it is read.
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "device/screen/PictureFiles.h"

namespace cwx::device {

namespace {

// The input and how far it has been read. at stays at or below bytes.size(), which keeps the
// subtraction in readFromMemory from wrapping round.
struct Reader {
    std::string_view bytes;
    std::size_t at = 0;
};

// The input callback of giflib, which finds its Reader through UserData. Near the end it hands
// over what is left: with 3 bytes remaining and 10 asked for it copies 3 and returns 3, and giflib
// treats the short count as a failed read.
int readFromMemory(GifFileType* gif, GifByteType* into, int length) {
    auto* reader = static_cast<Reader*>(gif->UserData);
    if (length <= 0)
        return 0;
    std::size_t n = std::min(std::size_t(length), reader->bytes.size() - reader->at);
    std::memcpy(into, reader->bytes.data() + reader->at, n);
    reader->at += n;
    return int(n);
}

// Lets the unique_ptr in decodeGif close the decoder on each of its many return paths.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

}  // namespace

std::optional<Image> decodeGif(std::string_view bytes) {
    // 13 bytes are the 6-byte signature and the 7-byte logical screen descriptor that every GIF
    // starts with.
    if (bytes.size() < 13 || bytes.size() > kMaxPictureBytes || (bytes.substr(0, 6) != "GIF87a" && bytes.substr(0, 6) != "GIF89a"))
        return std::nullopt;
    // Declared before gif, so it is destroyed after it: giflib keeps a pointer to it for as long
    // as the decoder is open.
    Reader reader{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif)
        return std::nullopt;
    // Colour indexes are bytes from 0 to 255, so -1 matches none of them and every pixel is drawn.
    int transparent = -1;
    // Extension records are consumed as they come, since the control block with the transparent
    // index precedes its image. The first image record ends the loop with a result or a failure.
    while (true) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return std::nullopt;
        if (record == TERMINATE_RECORD_TYPE)
            return std::nullopt;  // no frame
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return std::nullopt;
            // block[0] is the length of the sub-block and its data starts at block[1], so the
            // fourth data byte, the transparent index, is block[4]. giflib sets block to null
            // after the last sub-block.
            for (bool first = true; block != nullptr; first = false) {
                // The graphic control block: flags, delay (2), transparent index.
                if (first && code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4 && (block[1] & 0x01) != 0)
                    transparent = block[4];
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return std::nullopt;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return std::nullopt;
        const GifImageDesc& frame = gif->Image;
        // A frame's own colour table takes precedence over the one shared by the whole file.
        const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
        if (colours == nullptr || colours->Colors == nullptr || !pictureSizeAllowed(frame.Width, frame.Height))
            return std::nullopt;
        // A logical screen of no size, or one too large, takes the frame's size.
        long long screenWidth = gif->SWidth, screenHeight = gif->SHeight;
        int left = frame.Left, top = frame.Top;
        // The frame's offsets refer to the screen that is being replaced, so they go back to zero
        // with it.
        if (!pictureSizeAllowed(screenWidth, screenHeight)) {
            screenWidth = frame.Width;
            screenHeight = frame.Height;
            left = top = 0;
        }
        std::vector<GifPixelType> line(std::size_t(frame.Width));
        std::vector<int> rows;  // the picture row of each line in file order
        // Interlaced lines are stored in four passes. For a height of 10 the order is 0, 8, then
        // 4, then 2, 6, then 1, 3, 5, 7, 9.
        if (frame.Interlace) {
            const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < frame.Height; y += steps[pass])
                    rows.push_back(y);
        } else {
            for (int y = 0; y < frame.Height; ++y)
                rows.push_back(y);
        }
        // Starts out transparent, so skipped pixels and the screen area outside the frame need no
        // further work.
        Image image(int(screenWidth), int(screenHeight), kTransparent);
        for (int y : rows) {
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return std::nullopt;
            for (int x = 0; x < frame.Width; ++x) {
                int index = line[std::size_t(x)];
                if (index == transparent)
                    continue;
                platform::ColorRef colour = 0;
                // An index beyond the colour table keeps the black set above instead of reading
                // past the table.
                if (index < colours->ColorCount) {
                    const GifColorType& c = colours->Colors[index];
                    colour = platform::ColorRef(c.Red) | platform::ColorRef(c.Green) << 8 | platform::ColorRef(c.Blue) << 16;
                }
                // A frame that reaches over the edge of the screen is clipped here, because set
                // ignores outside pixels.
                image.set(left + x, top + y, colour);
            }
        }
        return image;
    }
}

}  // namespace cwx::device
