#pragma once
#include <string>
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

}  // namespace cwx
