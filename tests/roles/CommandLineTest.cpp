/*
 * Checks how command-line words select a role and how the bytes of a word become wide characters.
 * Both tests walk a table of inputs and expected results, and name the failing row in the message.
 * Words must match exactly in case, spacing and number; anything else gives Role::None.
 */
#include "roles/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using cwx::Role;

// modeWord is expected to be filled for Role::SetMode only, as the unparsed text.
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
        // The bar after each word makes blanks and empty words visible: "Menu " shows as "Menu |".
        std::string shown;
        for (const auto& w : c.words)
            shown += std::string(w.begin(), w.end()) + "|";
        EXPECT_EQ(choice.role, c.role) << shown;
        EXPECT_EQ(choice.modeWord, c.modeWord) << shown;
    }
}

}  // namespace

namespace {

TEST(CommandLine, WordsAreDecodedAsFarAsTheyCanBe) {
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring word;
    };
    // Each byte that cannot be decoded yields its own U+FFFD, so a sequence cut after two bytes
    // gives two. The split literals keep a following digit out of the hex escape.
    const std::vector<Case> cases = {
        {"ASCII", "SetMode", L"SetMode"},
        {"two-byte letter", "R\xC3\xA9veil", L"R\u00E9veil"},
        {"four-byte sign", "\xF0\x9F\x94\x94", L"\U0001F514"},
        {"a Latin-1 byte after digits", "2\xE9", L"2\uFFFD"},
        {"a stray continuation byte first", "\x80" "3", L"\uFFFD3"},
        {"a sequence cut short", "4\xE2\x82", L"4\uFFFD\uFFFD"},
        {"an overlong slash", "\xC0\xAF" "5", L"\uFFFD\uFFFD5"},
        {"an encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"beyond the last code point", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"empty", "", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cwx::decodeWord(c.bytes), c.word) << c.what;
}

}  // namespace
