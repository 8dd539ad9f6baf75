/*
 * Maps the words of a command line to the role to run, and decodes raw UTF-8 words to wide text.
 * The two jobs share no state; decodeWord walks its input through sequenceAt, which judges one
 * sequence at a time.
 */
#include "roles/CommandLine.h"

namespace cwx {

RoleChoice chooseRole(const std::vector<std::wstring>& words) {
    if (words.empty())
        return {Role::Picker, {}};
    if (words.size() == 1) {
        const std::wstring& word = words[0];
        if (word == L"Menu")
            return {Role::Menu, {}};
        if (word == L"Tools")
            return {Role::Tools, {}};
        if (word == L"AppRunAtTime")
            return {Role::WakeUp, {}};
        if (word == L"ReSchedule")
            return {Role::ReArm, {}};
        // The default RoleChoice carries Role::None, so an unknown word, or "SetMode" without its
        // mode, selects nothing.
        return {};
    }
    if (words.size() == 2 && words[0] == L"SetMode")
        return {Role::SetMode, words[1]};
    return {};
}

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

// The length of the well-formed UTF-8 sequence at the start of bytes and its code point; 0 when
// the first byte does not start one (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut short).
std::size_t sequenceAt(std::string_view bytes, char32_t& code) {
    // Bytes must not be empty; decodeWord's loop condition ensures that.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop below, which reads up to byte length - 1.
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 yields 0, below min 0x800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::wstring decodeWord(std::string_view bytes) {
    std::wstring word;
    word.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t code = 0;
        std::size_t length = sequenceAt(bytes, code);
        if (length == 0) {
            word += kReplacement;
            // Skipping just one byte lets the next be tried as a lead: E2 41 becomes U+FFFD, then
            // "A".
            bytes.remove_prefix(1);
            continue;
        }
        word += static_cast<wchar_t>(code);
        bytes.remove_prefix(length);
    }
    return word;
}

}  // namespace cwx
