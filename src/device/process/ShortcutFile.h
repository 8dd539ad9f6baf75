#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace cwx::device {

// What a ".lnk" shortcut of the phone starts.
struct ShortcutTarget {
    std::wstring target;     // device path of the program
    std::wstring arguments;  // command line after the target; may be empty

    friend bool operator==(const ShortcutTarget&, const ShortcutTarget&) = default;
};

// Reads a shortcut's text: "NN#target", where NN is the character count of what follows '#'
// (not checked). A target in double quotes may be followed by arguments; an unquoted target
// runs to the end of the line. Text without the "NN#" prefix is taken as the target itself.
// nullopt when no target remains.
[[nodiscard]] std::optional<ShortcutTarget> parseShortcut(std::wstring_view text);

}  // namespace cwx::device
