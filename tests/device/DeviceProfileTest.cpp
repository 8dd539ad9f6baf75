/*
 * Checks the text form of a device profile in both directions: formatting followed by parsing must
 * give back an equal profile, partial text is filled in from the pocketPcPhone defaults, and
 * malformed text gives no profile at all.
 */
#include "device/DeviceProfile.h"

#include <gtest/gtest.h>

namespace cwx::device {
namespace {

TEST(DeviceProfile, RoundTripsThroughText) {
    DeviceProfile profile = DeviceProfile::pocketPcPhone();
    profile.model = "Test Phone";
    profile.screenWidth = 480;
    profile.timeZone = "Europe/Berlin";
    profile.lines = {{"Cellular Line", 0x14}, {"Second Line", 0x4}};
    // Two equal names check that repeated entries are kept and not merged.
    profile.phones = {"Cellular Phone", "Cellular Phone"};
    profile.widcommStack = true;
    profile.widcommTray = true;
    profile.displayPowerEscape = false;
    profile.simPin = "";
    // The colon inside a field and the empty last field must both survive the trip through text.
    profile.notificationClasses = {{"Phone", "Phone: Incoming call", 0x40000009, 0, "ring"}, {"{X}", "SMS", 1, 5, ""}};
    auto parsed = parseProfile(formatProfile(profile));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, profile);
    // A failed parse would compare unequal to the profile, so this also checks that parsing
    // succeeded.
    EXPECT_EQ(parseProfile(formatProfile(DeviceProfile::pocketPcPhone())), DeviceProfile::pocketPcPhone());
}

TEST(DeviceProfile, GivenListsReplaceTheDefaultsAndMissingNamesKeepThem) {
    // Repeated names add up to one list, while the comment line and the unknown name must not make
    // the parse fail.
    auto parsed = parseProfile("# a phone\nphone = Cellular Phone\nphone = Headset Phone\nline = Cellular Line, 0x14\n"
                               "widcommStack = true\nunknownName = ignored\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->phones, (std::vector<std::string>{"Cellular Phone", "Headset Phone"}));
    // Stops the test here on a wrong size, before lines[0] is read.
    ASSERT_EQ(parsed->lines.size(), 1u);
    EXPECT_EQ(parsed->lines[0].mediaModes, 0x14u);
    EXPECT_TRUE(parsed->widcommStack);
    EXPECT_EQ(parsed->screenWidth, DeviceProfile::pocketPcPhone().screenWidth);
    EXPECT_EQ(parsed->notificationClasses, DeviceProfile::pocketPcPhone().notificationClasses);
}

TEST(DeviceProfile, BadValuesAreRefused) {
    // Each text is parsed alone, so each must fail by itself: a word for a number or a flag, a
    // line with its number missing or unreadable, a notification with four fields where the round
    // trip above uses five, a line without an equals sign, and a number beyond the 32-bit range.
    for (const char* text : {"screenWidth = wide", "widcommStack = maybe", "line = Cellular Line", "line = Cellular Line, zz",
                             "notification = A, B, 1, 2", "no equals sign", "screenDpi = 99999999999"}) {
        EXPECT_FALSE(parseProfile(text)) << text;
    }
}

}  // namespace
}  // namespace cwx::device
