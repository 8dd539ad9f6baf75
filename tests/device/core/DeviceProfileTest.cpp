/*
 * Checks how a device profile is turned into "name = value" text and parsed back. Parsing starts
 * from the pocketPcPhone defaults, lets the given names override them, and yields no profile when
 * a value is bad, with a message if the caller passes a string for it. The SIM PIN is the one
 * setting that is read in a form it is never written in: it goes in as simPin and comes out as
 * simPinHash.
 */
#include "device/core/DeviceProfile.h"

#include <gtest/gtest.h>

#include "device/core/SimPinHash.h"

namespace cwx::device {
namespace {

TEST(DeviceProfile, RoundTripsThroughText) {
    DeviceProfile profile = DeviceProfile::pocketPcPhone();
    profile.model = "Test Phone";
    profile.screenWidth = 480;
    profile.timeZone = "Europe/Berlin";
    // The values below differ in kind on purpose: hexadecimal masks, two equal phone names that
    // must both survive, an empty hash, and an empty last field in a notification class.
    profile.lines = {{"Cellular Line", 0x14}, {"Second Line", 0x4}};
    profile.phones = {"Cellular Phone", "Cellular Phone"};
    profile.widcommStack = true;
    profile.widcommTray = true;
    profile.displayPowerEscape = false;
    profile.simPinHash = "";
    profile.notificationClasses = {{"Phone", "Phone: Incoming call", 0x40000009, 0, "ring"}, {"{X}", "SMS", 1, 5, ""}};
    auto parsed = parseProfile(formatProfile(profile));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, profile);
    const DeviceProfile standard = DeviceProfile::pocketPcPhone();
    EXPECT_EQ(parseProfile(formatProfile(standard)), standard);
}

TEST(DeviceProfile, TheSimPinIsKeptAndWrittenOnlyAsASaltedHash) {
    struct Case {
        const char* text;
        const char* rightPin;  // nullptr: no PIN asked
    };
    const Case cases[] = {
        {"", "1234"},                  // the default profile
        {"simPin = 86420", "86420"},
        {"simPin = ", nullptr},
    };
    for (const auto& c : cases) {
        auto parsed = parseProfile(c.text);
        ASSERT_TRUE(parsed) << c.text;
        std::string written = formatProfile(*parsed);
        // This does not match the simPinHash line, where an H follows simPin instead of a space.
        EXPECT_EQ(written.find("simPin ="), std::string::npos) << written;
        if (!c.rightPin) {
            EXPECT_EQ(parsed->simPinHash, "") << c.text;
            // The empty hash has to be written out. If the line were left out, reading the text
            // again would bring back the default PIN. The line ends on both sides prove that
            // nothing follows the equals sign.
            EXPECT_NE(written.find("\nsimPinHash = \n"), std::string::npos) << written;
            continue;
        }
        EXPECT_EQ(written.find(c.rightPin), std::string::npos) << written;
        EXPECT_TRUE(simPinMatches(parsed->simPinHash, c.rightPin)) << c.text;
        EXPECT_FALSE(simPinMatches(parsed->simPinHash, "0000")) << c.text;
        // The written hash reads back as it stands and still takes the same PIN.
        auto again = parseProfile(written);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->simPinHash, parsed->simPinHash);
    }
    EXPECT_NE(parseProfile("simPin = 1234")->simPinHash, parseProfile("simPin = 1234")->simPinHash)
        << "a fresh salt for every hash";
}

TEST(DeviceProfile, GivenListsReplaceTheDefaultsAndMissingNamesKeepThem) {
    // One given phone or line drops the whole default list, and repeated names then add up in
    // order. A comment line and an unknown name are passed over without an error.
    auto parsed = parseProfile("# a phone\nphone = Cellular Phone\nphone = Headset Phone\nline = Cellular Line, 0x14\n"
                               "widcommStack = true\nunknownName = ignored\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->phones, (std::vector<std::string>{"Cellular Phone", "Headset Phone"}));
    ASSERT_EQ(parsed->lines.size(), 1u);
    EXPECT_EQ(parsed->lines[0].mediaModes, 0x14u);
    EXPECT_TRUE(parsed->widcommStack);
    EXPECT_EQ(parsed->screenWidth, DeviceProfile::pocketPcPhone().screenWidth);
    EXPECT_EQ(parsed->notificationClasses, DeviceProfile::pocketPcPhone().notificationClasses);
}

TEST(DeviceProfile, BadValuesAreRefused) {
    // Both parts have the right length, 32 and 64 characters, so only the letter g, which is not a
    // hexadecimal digit, can cause the refusal.
    const std::string badHex = "simPinHash = " + std::string(32, 'a') + ":" + std::string(64, 'g');
    // The PINs here fail for being three digits long, for holding a letter and for being nine
    // digits long. The dpi value does not fit in 32 bits.
    for (const std::string text : {"screenWidth = wide", "widcommStack = maybe", "line = Cellular Line",
                                   "line = Cellular Line, zz", "notification = A, B, 1, 2", "no equals sign",
                                   "screenDpi = 99999999999", "simPinHash = 1234", "simPinHash = 00:11", badHex.c_str(), "simPin = 123",
                                   "simPin = 12a4", "simPin = 123456789"}) {
        EXPECT_FALSE(parseProfile(text)) << text;
    }
    // Upper case hexadecimal digits are accepted too.
    const std::string goodHash = "simPinHash = " + std::string(32, 'A') + ":" + std::string(64, '0');
    EXPECT_TRUE(parseProfile(goodHash));
    std::string error;
    EXPECT_FALSE(parseProfile("# phone\nmodel = X\nwidcommStack = maybe", &error));
    // Comment lines count towards the line number, so the third line is named.
    EXPECT_EQ(error, "line 3: bad value for widcommStack");
}

TEST(DeviceProfile, OnlyAScreenAPhoneCanHaveIsAccepted) {
    struct Case {
        const char* text;
        bool accepted;
        const char* said;  // a part of the message
    };
    // The values sit on both sides of each limit: 47 and 48, 960 and 961, 63 and 64, 4096 and
    // 4097. A message such as "0 x 320" names both sides of the screen, the one not given being
    // the default of 240 x 320.
    const Case cases[] = {
        {"screenDpi = 0", false, "screenDpi 0"},
        {"screenDpi = 47", false, "48 to 960"},
        {"screenDpi = 48", true, ""},
        {"screenDpi = 192", true, ""},
        {"screenDpi = 960", true, ""},
        {"screenDpi = 961", false, "screenDpi 961"},
        {"screenWidth = 0", false, "0 x 320"},
        {"screenHeight = 0", false, "240 x 0"},
        {"screenWidth = 63", false, "64 to 4096"},
        {"screenWidth = 64\nscreenHeight = 4096", true, ""},
        {"screenHeight = 4097", false, "240 x 4097"},
        {"screenWidth = 2000000000", false, "2000000000 x 320"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto parsed = parseProfile(c.text, &error);
        EXPECT_EQ(parsed.has_value(), c.accepted) << c.text;
        // For an accepted case the expected part is empty and is found in any string, so the next
        // check is the one that demands an empty message.
        EXPECT_NE(error.find(c.said), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(error.empty(), c.accepted) << c.text;
    }
}

}  // namespace
}  // namespace cwx::device
