/*
 * Splits a shortcut's first line into target and arguments by peeling off the count prefix and
 * then the quotes. For example, 13#"\a b.exe" -x gives the target \a b.exe and the arguments -x.
 */
#include "device/process/ShortcutFile.h"

namespace cwx::device {

namespace {

std::wstring_view trim(std::wstring_view text) {
    auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring_view::npos)
        return {};
    auto last = text.find_last_not_of(L" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<ShortcutTarget> parseShortcut(std::wstring_view text) {
    // Without a line break find_first_of gives npos, and substr keeps the whole text.
    text = text.substr(0, text.find_first_of(L"\r\n"));
    text = trim(text);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9')
        ++digits;
    // Digits count as a prefix only when # follows, so 123.exe stays a target.
    if (digits > 0 && digits < text.size() && text[digits] == L'#')
        text = trim(text.substr(digits + 1));
    ShortcutTarget shortcut;
    if (!text.empty() && text.front() == L'"') {
        auto close = text.find(L'"', 1);
        if (close == std::wstring_view::npos)
            return std::nullopt;
        shortcut.target = text.substr(1, close - 1);
        shortcut.arguments = trim(text.substr(close + 1));
    } else {
        shortcut.target = text;
    }
    // Also catches a quoted target that is empty or blank.
    if (trim(shortcut.target).empty())
        return std::nullopt;
    return shortcut;
}

}  // namespace cwx::device
