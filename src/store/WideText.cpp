/*
 * Converts between the 8-bit bytes of settings files and wide text, and reads and writes numbers
 * in that text. Widening and narrowing go character by character, so lengths match and bytes
 * survive a round trip. The functions share no state and can be called in any order.
 */
#include "store/WideText.h"

#include <climits>
#include <cstdint>

namespace cwx {

namespace {
bool isBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }
}  // namespace

int wtoi(std::wstring_view text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) {
        negative = text[at] == L'-';
        ++at;
    }
    // Accumulate in a wider type and stop growing once past the 32-bit range.
    constexpr long long limit = static_cast<long long>(INT_MAX) + 1;
    // Growth stops above 2147483648, so the next multiplication cannot overflow; remaining digits
    // are still consumed. "2147483648" reaches the limit and gives INT_MAX, while "-2147483648"
    // gives INT_MIN.
    long long magnitude = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (text[at] - L'0');
    }
    if (negative)
        return magnitude >= limit ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude >= limit ? INT_MAX : static_cast<int>(magnitude);
}

// Skips the same blanks and sign as wtoi, which tells "0" from a text without a number; "- 5"
// gives nullopt.
std::optional<int> numberIn(std::wstring_view text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        ++at;
    if (at >= text.size() || text[at] < L'0' || text[at] > L'9')
        return std::nullopt;
    return wtoi(text);
}

std::wstring decimalText(long long number) { return std::to_wstring(number); }

std::wstring lowerCase(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
}

std::wstring_view untilZero(std::wstring_view text) { return text.substr(0, text.find(L'\0')); }

std::wstring widenBytes(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    // Without the unsigned step, a signed char 0xE9 would widen to a negative value's code, which
    // narrowText turns into '?'.
    for (char b : bytes)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(b)));
    return out;
}

std::string narrowText(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto code = static_cast<std::uint32_t>(c);
        out.push_back(code > 0xFF ? '?' : static_cast<char>(static_cast<unsigned char>(code)));
    }
    return out;
}

}  // namespace cwx
