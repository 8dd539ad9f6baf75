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
        return {};
    }
    if (words.size() == 2 && words[0] == L"SetMode")
        return {Role::SetMode, words[1]};
    return {};
}

}  // namespace cwx
