#include "roles/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using cwx::Role;

struct RoleCase {
    std::vector<std::wstring> words;
    Role role;
    std::wstring modeWord;
};

TEST(CommandLine, ChoosesExactlyOneRoleByExactWords) {
    const std::vector<RoleCase> cases = {
        {{}, Role::Picker, L""},
        {{L"Menu"}, Role::Menu, L""},
        {{L"Tools"}, Role::Tools, L""},
        {{L"AppRunAtTime"}, Role::WakeUp, L""},
        {{L"ReSchedule"}, Role::ReArm, L""},
        {{L"SetMode", L"3"}, Role::SetMode, L"3"},
        {{L"SetMode", L"x"}, Role::SetMode, L"x"},
        {{L"menu"}, Role::None, L""},
        {{L"TOOLS"}, Role::None, L""},
        {{L"SetMode"}, Role::None, L""},
        {{L"setmode", L"2"}, Role::None, L""},
        {{L"SetMode", L"2", L"3"}, Role::None, L""},
        {{L"Tools", L"x"}, Role::None, L""},
        {{L"Menu "}, Role::None, L""},
        {{L""}, Role::None, L""},
    };
    for (const auto& c : cases) {
        auto choice = cwx::chooseRole(c.words);
        std::string shown;
        for (const auto& w : c.words)
            shown += std::string(w.begin(), w.end()) + "|";
        EXPECT_EQ(choice.role, c.role) << shown;
        EXPECT_EQ(choice.modeWord, c.modeWord) << shown;
    }
}

}  // namespace
