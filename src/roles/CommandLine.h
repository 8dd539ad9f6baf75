#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace cwx {

enum class Role { Picker, Menu, Tools, WakeUp, ReArm, SetMode, None };

struct RoleChoice {
    Role role = Role::None;
    std::wstring modeWord;  // the word after "SetMode"
};

// Chooses the role from the words after the program name. Words are compared exactly,
// letter case included; a wrong count of words selects no role.
[[nodiscard]] RoleChoice chooseRole(const std::vector<std::wstring>& words);

// A command-line word as the host passes it (UTF-8) in wide characters. Every well-formed
// sequence is decoded; each byte that does not belong to one becomes U+FFFD, so the rest of
// the word survives.
[[nodiscard]] std::wstring decodeWord(std::string_view bytes);

}  // namespace cwx
