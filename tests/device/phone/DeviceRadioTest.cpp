/*
 * Checks the radio's equipment state and network registration through their return values, the
 * shared device state and the log. A test first sets up the profile, then obtains a handle through
 * the fixture, which builds the SIM and the radio on first use, and passes that handle to each
 * radio call. Registration depends on both the equipment state and the SIM lock, so the tests vary
 * one of them at a time.
 */
#include "device/phone/DeviceRadio.h"

#include "StandInFixture.h"
#include "device/phone/DeviceSim.h"
#include "device/core/SimPinHash.h"

namespace cwx::test {
namespace {

using namespace platform;

class DeviceRadioTest : public StandInFixture {
protected:
    // Set before anything is built, so a test can still put another hash in its place, as the
    // locked SIM test does.
    DeviceRadioTest() { profile.simPinHash = ""; }
    // Builds the SIM and the radio on the first call, from the profile as it is then. Profile
    // changes must therefore come before the first radio() or open().
    device::DeviceRadio& radio() {
        if (!radio_) {
            sim_ = std::make_unique<device::DeviceSim>(profile, state, log);
            radio_ = std::make_unique<device::DeviceRadio>(profile, state, log);
        }
        return *radio_;
    }
    RilHandle open() {
        // Radio 1 is the one that can be opened; index 0 is refused in a test below. On failure
        // the helper records an error and returns 0.
        auto handle = radio().rilInitialize(1, 0x00FF0000, 0x55AA55AA);
        EXPECT_TRUE(handle);
        return handle.value_or(0);
    }

private:
    std::unique_ptr<device::DeviceSim> sim_;
    std::unique_ptr<device::DeviceRadio> radio_;
};

TEST_F(DeviceRadioTest, StartsAsTheProfileSaysAndOnlyOnce) {
    profile.radioOn = false;
    radio();
    EXPECT_EQ(stateOf("radio.equipmentState"), "minimum");
    EXPECT_EQ(stateOf("radio.registered"), "0");

    // Another process's radio finds the state made and keeps it.
    state.set("radio.equipmentState", "full");
    // The profile still says the radio is off, so "full" survives only if the constructor leaves
    // existing state alone.
    device::DeviceRadio other(profile, state, log);
    EXPECT_EQ(stateOf("radio.equipmentState"), "full");
}

TEST_F(DeviceRadioTest, EquipmentStateIsStoredAndLogged) {
    RilHandle handle = open();
    // Success is a positive number for this call and for registering, while rilDeinitialize
    // returns 0.
    EXPECT_GT(radio().rilSetEquipmentState(handle, RIL_EQSTATE_MINIMUM), 0);
    EXPECT_EQ(stateOf("radio.equipmentState"), "minimum");
    EXPECT_GT(radio().rilSetEquipmentState(handle, RIL_EQSTATE_FULL), 0);
    EXPECT_EQ(stateOf("radio.equipmentState"), "full");
    auto logged = entries("radio.equipment_state");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].field("state"), "minimum");
    EXPECT_EQ(logged[1].field("state"), "full");
}

TEST_F(DeviceRadioTest, RefusesOtherRadiosStatesAndHandles) {
    EXPECT_FALSE(radio().rilInitialize(0, 0, 0));
    RilHandle handle = open();
    EXPECT_EQ(radio().rilSetEquipmentState(handle, 3), device::radioErrorBadArgument);
    EXPECT_EQ(radio().rilRegisterOnNetwork(handle, 2), device::radioErrorBadArgument);
    EXPECT_EQ(stateOf("radio.equipmentState"), "full");
    EXPECT_EQ(radio().rilDeinitialize(handle), 0);
    // The argument is valid this time, so the error comes from the closed handle alone. Neither
    // kind of refusal changes the state or writes a log entry.
    EXPECT_EQ(radio().rilSetEquipmentState(handle, RIL_EQSTATE_MINIMUM), device::radioErrorBadHandle);
    EXPECT_EQ(radio().rilDeinitialize(handle), device::radioErrorBadHandle);
    EXPECT_EQ(stateOf("radio.equipmentState"), "full");
    EXPECT_TRUE(entries("radio.equipment_state").empty());
}

TEST_F(DeviceRadioTest, RegistersOnlyWithTheRadioOnAndDropsTheRegistrationWhenOff) {
    RilHandle handle = open();
    ASSERT_GT(radio().rilSetEquipmentState(handle, RIL_EQSTATE_MINIMUM), 0);
    // The call is accepted although the radio is at minimum. Its return value does not tell
    // whether registration worked; the state and the log's result field do.
    EXPECT_GT(radio().rilRegisterOnNetwork(handle, RIL_REGISTRATION_AUTOMATIC), 0);
    EXPECT_EQ(stateOf("radio.registered"), "0");

    ASSERT_GT(radio().rilSetEquipmentState(handle, RIL_EQSTATE_FULL), 0);
    EXPECT_GT(radio().rilRegisterOnNetwork(handle, RIL_REGISTRATION_AUTOMATIC), 0);
    EXPECT_EQ(stateOf("radio.registered"), "1");

    ASSERT_GT(radio().rilSetEquipmentState(handle, RIL_EQSTATE_MINIMUM), 0);
    // Going to minimum clears the registration by itself and adds no register entry, so the log
    // below holds just the two requests.
    EXPECT_EQ(stateOf("radio.registered"), "0");

    auto logged = entries("radio.register");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].field("result"), "no_radio");
    EXPECT_EQ(logged[1].field("result"), "registered");
}

TEST_F(DeviceRadioTest, ALockedSimKeepsTheRadioOffTheNetwork) {
    // Must come before open(), which builds the SIM from this profile.
    profile.simPinHash = device::hashSimPin("2468");
    RilHandle handle = open();
    EXPECT_GT(radio().rilRegisterOnNetwork(handle, RIL_REGISTRATION_AUTOMATIC), 0);
    EXPECT_EQ(stateOf("radio.registered"), "0");
    ASSERT_EQ(entries("radio.register").size(), 1u);
    EXPECT_EQ(entries("radio.register")[0].field("result"), "sim_locked");
}

}  // namespace
}  // namespace cwx::test
