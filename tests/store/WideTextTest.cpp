/*
 * Checks the helpers that turn text into numbers and back, lower the case of text, and convert
 * between bytes and wide characters. The tests favour the edges: int limits, neighbours of the
 * letter ranges, and characters that need more than eight bits.
 */
#include "store/WideText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace cwx {
namespace {

TEST(WideTextTest, WtoiReadsLeadingDigitsLikeTheRuntime) {
    // Numbers beyond the range of int stop at its ends instead of wrapping: 2147483648 gives
    // INT_MAX. Reading stops at the first character that does not fit, so "0x10" gives 0.
    const std::vector<std::pair<std::wstring, int>> cases{
        {L"", 0},
        {L"42", 42},
        {L"  \t\n-17x", -17},
        {L"+5", 5},
        {L"007", 7},
        {L"abc", 0},
        {L"- 5", 0},
        {L"1 2", 1},
        {L"0x10", 0},
        {L"3.9", 3},
        {L"--1", 0},
        {L"1073741832", 1073741832},
        {L"2147483647", INT_MAX},
        {L"2147483648", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"-2147483649", INT_MIN},
        {L"99999999999999999999999999", INT_MAX},
        {L"-99999999999999999999999999", INT_MIN},
        {L"\u0661\u0662", 0},  // digits of other scripts are not digits here
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(wtoi(text), number) << std::string(text.begin(), text.end());
}

TEST(WideTextTest, DecimalTextIsPercentD) {
    EXPECT_EQ(decimalText(0), L"0");
    EXPECT_EQ(decimalText(-1), L"-1");
    EXPECT_EQ(decimalText(1073741832), L"1073741832");
    EXPECT_EQ(decimalText(INT_MIN), L"-2147483648");
}

TEST(WideTextTest, LowerCaseChangesAsciiLettersOnly) {
    EXPECT_EQ(lowerCase(L"CWXTools \\Program Files\\A.EXE"), L"cwxtools \\program files\\a.exe");
    // The characters @ [ ` { stand directly beside A to Z and a to z, so a range that is off by
    // one shows here.
    EXPECT_EQ(lowerCase(L"\u00C9t\u00C9 @[`{"), L"\u00C9t\u00C9 @[`{");
}

TEST(WideTextTest, EveryByteIsOneCharacterBothWays) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::wstring wide = widenBytes(all);
    ASSERT_EQ(wide.size(), 256u);
    // Fails if bytes from 128 up are widened as negative char values.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(static_cast<int>(wide[static_cast<std::size_t>(b)]), b);
    EXPECT_EQ(narrowText(wide), all);
}

TEST(WideTextTest, CharactersBeyondEightBitsNarrowToQuestionMarks) {
    // The last wide character lies outside the 16-bit range and still has to give a single
    // question mark.
    EXPECT_EQ(narrowText(L"a\u0100b\u20AC\U0001F600\xFF"), "a?b??\xFF");
}

}  // namespace
}  // namespace cwx
