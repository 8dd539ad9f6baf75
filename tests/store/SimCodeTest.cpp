/*
 * Checks how protectSimCode turns a PIN into stored text and how unprotectSimCode turns it back.
 * Both get a fake protection with predictable output, so a test can check the stored hex, damage
 * it or build it by hand. Stored text of up to eight characters counts as a plain PIN and comes
 * back as it is; longer text has to be hex that unprotects. Failure in either direction shows as
 * an empty string, not as an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/SettingsFiles.h"

namespace cwx {
namespace {

// Stands in for the device's protection: a fixed header, the bytes XOR a key, and a checksum
// byte. Anything else, or a changed byte, does not unprotect.
class XorProtection final : public platform::DataProtection {
public:
    std::optional<std::vector<std::uint8_t>> protect(std::span<const std::uint8_t> clear) override {
        // Recorded before the failure switches are looked at, so the clear bytes can be inspected
        // even when the call then fails.
        lastClear.assign(clear.begin(), clear.end());
        if (failProtect)
            return std::nullopt;
        // Four bytes make eight hex digits, the longest text still read as a plain PIN, so
        // protectSimCode has to refuse this output.
        if (shortOutput)
            return std::vector<std::uint8_t>{1, 2, 3, 4};
        std::vector<std::uint8_t> out{'C', 'W', 'X', '1'};
        std::uint8_t sum = 0;
        for (std::uint8_t b : clear) {
            out.push_back(static_cast<std::uint8_t>(b ^ kKey));
            // The sum runs over the clear bytes, not the sealed ones, and wraps at 256.
            sum = static_cast<std::uint8_t>(sum + b);
        }
        out.push_back(sum);
        return out;
    }
    std::optional<std::vector<std::uint8_t>> unprotect(std::span<const std::uint8_t> sealed) override {
        // Five bytes is the least possible: the header and the checksum of an empty clear text.
        if (sealed.size() < 5 || sealed[0] != 'C' || sealed[1] != 'W' || sealed[2] != 'X' || sealed[3] != '1')
            return std::nullopt;
        std::vector<std::uint8_t> clear;
        std::uint8_t sum = 0;
        // Stops before the last byte, which is the checksum and not data.
        for (std::size_t i = 4; i + 1 < sealed.size(); ++i) {
            clear.push_back(static_cast<std::uint8_t>(sealed[i] ^ kKey));
            sum = static_cast<std::uint8_t>(sum + clear.back());
        }
        if (sum != sealed.back())
            return std::nullopt;
        return clear;
    }

    std::vector<std::uint8_t> lastClear;
    bool failProtect = false;
    bool shortOutput = false;

private:
    static constexpr std::uint8_t kKey = 0x5A;
};

// Empty text passes as well, so the caller has to check the length separately.
bool isUpperHex(const std::wstring& text) {
    return text.find_first_not_of(L"0123456789ABCDEF") == std::wstring::npos;
}

TEST(SimCodeTest, ShortValuesArePlainPinsUsedUnchanged) {
    XorProtection protection;
    // "zz:>" is not hex and "ABCDEF" is, yet both come back unchanged: for short text only the
    // length decides.
    for (std::wstring_view stored : {L"", L"1234", L"12345678", L"zz:>", L"ABCDEF"})
        EXPECT_EQ(unprotectSimCode(protection, stored), stored) << std::wstring(stored).c_str();
}

TEST(SimCodeTest, ProtectedPinsRoundTripAsUpperCaseHex) {
    XorProtection protection;
    // The last PIN ends in a character that takes two UTF-16 units, so it has to survive whatever
    // the width of wchar_t.
    for (std::wstring_view pin : {L"1", L"1234", L"00000000", L"123456789012", L"\u00E9\U0001F600"}) {
        std::wstring stored = protectSimCode(protection, pin);
        // Even "1" gives 4 + 2 + 1 = 7 sealed bytes, thus 14 digits, well above the plain PIN
        // limit.
        EXPECT_GT(stored.size(), 8u);
        EXPECT_EQ(stored.size() % 2, 0u);
        EXPECT_TRUE(isUpperHex(stored)) << stored.c_str();
        EXPECT_EQ(unprotectSimCode(protection, stored), pin);
    }
}

TEST(SimCodeTest, ThePinIsProtectedAsUtf16LittleEndianWithoutTerminator) {
    XorProtection protection;
    std::wstring stored = protectSimCode(protection, L"12\u00E9");
    EXPECT_EQ(protection.lastClear, (std::vector<std::uint8_t>{'1', 0, '2', 0, 0xE9, 0}));
    // Header "CWX1", then '1' ^ 0x5A = 0x6B, 0 ^ 0x5A ...
    EXPECT_EQ(stored.substr(0, 12), L"435758316B5A");
}

TEST(SimCodeTest, LowerCaseHexIsReadToo) {
    XorProtection protection;
    std::wstring stored = protectSimCode(protection, L"4711");
    for (auto& c : stored)
        if (c >= L'A' && c <= L'F')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    EXPECT_EQ(unprotectSimCode(protection, stored), L"4711");
}

TEST(SimCodeTest, ValuesThatCannotBeUnprotectedCountAsEmpty) {
    XorProtection protection;
    const std::wstring good = protectSimCode(protection, L"4711");
    std::wstring tampered = good;
    // Digits 10 and 11 are sealed byte 5, the high byte of the first character. It goes from 0x5A
    // to 0x0A, which unseals to 0x50 instead of 0, so the checksum no longer fits.
    tampered[10] = tampered[10] == L'0' ? L'1' : L'0';
    std::wstring otherDevice = good;
    // Turns the first header byte from 43 ('C') into 53 ('S'), so the header check fails before
    // any data is read.
    otherDevice[0] = L'5';
    const std::vector<std::wstring> bad{
        tampered,
        otherDevice,
        good.substr(0, good.size() - 1),  // odd number of digits
        L"123456789",                     // nine characters: too long for a plain PIN, odd
        L"GG" + good.substr(2),           // not hex
        good + L" ",
    };
    for (const auto& stored : bad)
        EXPECT_EQ(unprotectSimCode(protection, stored), L"") << stored.c_str();
}

TEST(SimCodeTest, AnOddNumberOfClearBytesCountsAsEmpty) {
    // These three bytes get a correct header and checksum and do unprotect; the empty result comes
    // from the half UTF-16 unit left at the end.
    XorProtection protection;
    std::vector<std::uint8_t> clear{'1', 0, '2'};
    auto sealed = protection.protect(clear);
    ASSERT_TRUE(sealed);
    std::wstring hex;
    for (std::uint8_t b : *sealed) {
        hex += L"0123456789ABCDEF"[b >> 4];
        hex += L"0123456789ABCDEF"[b & 0xF];
    }
    EXPECT_EQ(unprotectSimCode(protection, hex), L"");
}

TEST(SimCodeTest, APinThatCannotBeProtectedIsStoredEmpty) {
    XorProtection protection;
    EXPECT_EQ(protectSimCode(protection, L""), L"");
    protection.failProtect = true;
    EXPECT_EQ(protectSimCode(protection, L"1234"), L"");
    protection.failProtect = false;
    protection.shortOutput = true;  // would read back as a plain PIN
    EXPECT_EQ(protectSimCode(protection, L"1234"), L"");
}

}  // namespace
}  // namespace cwx
