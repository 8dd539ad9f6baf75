/*
 * Converts wide text to UTF-8 and back with one wchar_t per code point. Encoding goes through
 * appendUtf8 for each value; decoding takes the sequence length from the lead byte and folds in
 * the bytes that follow.
 */
#include "device/WideUtf8.h"

#include <cstdint>

namespace cwx::device {

namespace {

constexpr std::uint32_t replacement = 0xFFFD;

// Replaces surrogates and values out of range first, so four bytes are enough below. U+00E9
// becomes C3 A9.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        code = replacement;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string utf8FromWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t ch : text)
        appendUtf8(out, static_cast<std::uint32_t>(ch));
    return out;
}

std::wstring wideFromUtf8(std::string_view text) {
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size())) {
            out += static_cast<wchar_t>(replacement);
            ++i;
            continue;
        }
        // The shifted mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes.
        std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Steps over one byte, not the whole sequence, so that C3 41 gives U+FFFD and then A.
        if (!valid) {
            out += static_cast<wchar_t>(replacement);
            ++i;
            continue;
        }
        // Four bytes can carry too large a value: F7 BF BF BF assembles to 0x1FFFFF and becomes
        // one U+FFFD.
        out += static_cast<wchar_t>(code > 0x10FFFF ? replacement : code);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

}  // namespace cwx::device
