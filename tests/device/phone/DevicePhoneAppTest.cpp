/*
 * Checks that placing a call and setting the Bluetooth mode each leave their result in the device
 * state and in the log, and that refused requests leave neither a call nor a changed mode. The
 * objects under test are built over the fixture's state and log, which the tests then read back.
 */
#include "device/phone/DevicePhoneApp.h"

#include "StandInFixture.h"
#include "device/phone/DeviceBluetooth.h"

namespace cwx::test {
namespace {

using namespace platform;

class DevicePhoneAppTest : public StandInFixture {};

TEST_F(DevicePhoneAppTest, PlacesACallAndKeepsItAsTheLastCall) {
    device::DevicePhoneApp phone(state, log);
    PhoneMakeCallInfo info;
    info.destAddress = L"+33 1 23 45 67 89";
    EXPECT_EQ(phone.phoneMakeCall(info), 0);
    EXPECT_EQ(stateOf("call.last"), "+33 1 23 45 67 89");
    auto logged = entries("call.placed");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].field("number"), "+33 1 23 45 67 89");
    EXPECT_EQ(logged[0].field("prompt"), "0");
}

TEST_F(DevicePhoneAppTest, RefusesAnEmptyNumberOrAMalformedRequest) {
    device::DevicePhoneApp phone(state, log);
    PhoneMakeCallInfo empty;
    EXPECT_NE(phone.phoneMakeCall(empty), 0);
    PhoneMakeCallInfo badSize;
    // The number is good here, so the wrong size alone must cause the refusal.
    badSize.size = 20;
    badSize.destAddress = L"123";
    EXPECT_NE(phone.phoneMakeCall(badSize), 0);
    EXPECT_FALSE(state.get("call.last"));
    EXPECT_TRUE(entries("call.placed").empty());
}

TEST_F(DevicePhoneAppTest, BluetoothModeIsStoredAndLogged) {
    device::DeviceBluetooth bluetooth(state, log);
    const std::pair<BthMode, const char*> cases[] = {
        {BthMode::Discoverable, "discoverable"}, {BthMode::Connectable, "connectable"}, {BthMode::PowerOff, "off"}};
    for (auto [mode, name] : cases) {
        EXPECT_EQ(bluetooth.bthSetMode(mode), 0);
        EXPECT_EQ(stateOf("bluetooth.mode"), name);
        // The log grows with each mode, so the entry just made is the last one.
        EXPECT_EQ(entries("bluetooth.mode").back().field("mode"), name);
    }
    // 9 is none of the modes tried above; the state keeps "off" from the last good call.
    EXPECT_EQ(bluetooth.bthSetMode(static_cast<BthMode>(9)), device::bthErrorInvalidParameter);
    EXPECT_EQ(stateOf("bluetooth.mode"), "off");
}

}  // namespace
}  // namespace cwx::test
