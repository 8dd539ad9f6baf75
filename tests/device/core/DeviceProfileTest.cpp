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
        EXPECT_EQ(written.find("simPin ="), std::string::npos) << written;
        if (!c.rightPin) {
            EXPECT_EQ(parsed->simPinHash, "") << c.text;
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
    const std::string badHex = "simPinHash = " + std::string(32, 'a') + ":" + std::string(64, 'g');
    for (const std::string text : {"screenWidth = wide", "widcommStack = maybe", "line = Cellular Line",
                                   "line = Cellular Line, zz", "notification = A, B, 1, 2", "no equals sign",
                                   "screenDpi = 99999999999", "simPinHash = 1234", "simPinHash = 00:11", badHex.c_str(), "simPin = 123",
                                   "simPin = 12a4", "simPin = 123456789"}) {
        EXPECT_FALSE(parseProfile(text)) << text;
    }
    const std::string goodHash = "simPinHash = " + std::string(32, 'A') + ":" + std::string(64, '0');
    EXPECT_TRUE(parseProfile(goodHash));
}

}  // namespace
}  // namespace cwx::device
