/*
 * Drives the SIM lock: unlocking with a PIN, counting wrong tries, blocking, and locking again
 * when the radio goes off. The SIM and radio objects are built over the same profile, state and
 * log, so switching the radio through one changes what the other answers. Outcomes are read from
 * the returned code, from the stored lock and tries, and from the log.
 */
#include "device/phone/DeviceSim.h"

#include "StandInFixture.h"
#include "device/phone/DeviceRadio.h"
#include "device/core/SimPinHash.h"

namespace cwx::test {
namespace {

using namespace platform;

constexpr std::string_view rightPin = "86420";
constexpr std::string_view wrongPin = "97531";

class DeviceSimTest : public StandInFixture {
protected:
    DeviceSimTest() { profile.simPinHash = device::hashSimPin(rightPin); }

    // Building the objects creates the starting state the tests rely on: SIM locked, three tries
    // left, radio on. A handle that cannot be obtained becomes 0.
    void SetUp() override {
        sim_ = std::make_unique<device::DeviceSim>(profile, state, log);
        radio_ = std::make_unique<device::DeviceRadio>(profile, state, log);
        simHandle_ = sim_->simInitialize(0).value_or(0);
        radioHandle_ = radio_->rilInitialize(1, 0, 0).value_or(0);
    }
    RadioResult unlock(std::string_view pin) {
        return sim_->simUnlockPhone(simHandle_, std::wstring(pin.begin(), pin.end()), L"");
    }
    void setRadio(bool on) {
        // Success is a positive number, not 0. A failed assertion in this helper ends the helper
        // but not the test that called it.
        ASSERT_GT(radio_->rilSetEquipmentState(radioHandle_, on ? RIL_EQSTATE_FULL : RIL_EQSTATE_MINIMUM), 0);
    }
    // The results and tries of every unlock attempt, as logged.
    std::vector<std::string> attempts() const {
        std::vector<std::string> out;
        for (auto& e : entries("sim.unlock"))
            out.push_back(e.field("result") + "/" + e.field("tries_left"));
        return out;
    }

    std::unique_ptr<device::DeviceSim> sim_;
    std::unique_ptr<device::DeviceRadio> radio_;
    SimHandle simHandle_ = 0;
    RilHandle radioHandle_ = 0;
};

TEST_F(DeviceSimTest, TheRightPinUnlocksAndResetsTheTries) {
    EXPECT_EQ(stateOf("sim.lock"), "locked");
    // One wrong PIN lowers the tries from 3 to 2; the right one then puts them back to 3, logged
    // as unlocked/3.
    EXPECT_EQ(unlock(wrongPin), device::simErrorWrongPin);
    EXPECT_EQ(unlock(rightPin), 0);
    EXPECT_EQ(stateOf("sim.lock"), "unlocked");
    EXPECT_EQ(stateOf("sim.triesLeft"), "3");
    EXPECT_EQ(attempts(), (std::vector<std::string>{"wrong/2", "unlocked/3"}));
}

TEST_F(DeviceSimTest, ThreeWrongPinsBlockTheSimEvenForTheRightPin) {
    EXPECT_EQ(unlock(wrongPin), device::simErrorWrongPin);
    // The wrong PINs have 5, 4 and 8 digits, all of a permitted length, so each costs a try: 3 to
    // 2, 1 and 0. At 0 the SIM is blocked and the right PIN no longer helps.
    EXPECT_EQ(unlock("0000"), device::simErrorWrongPin);
    EXPECT_EQ(unlock("12345678"), device::simErrorWrongPin);
    EXPECT_EQ(stateOf("sim.lock"), "blocked");
    EXPECT_EQ(unlock(rightPin), device::simErrorBlocked);
    EXPECT_EQ(stateOf("sim.lock"), "blocked");
    EXPECT_EQ(attempts(), (std::vector<std::string>{"wrong/2", "wrong/1", "wrong/0", "blocked/0"}));

    // A power cycle of the radio does not give the tries back.
    setRadio(false);
    setRadio(true);
    EXPECT_EQ(unlock(rightPin), device::simErrorBlocked);
}

TEST_F(DeviceSimTest, TextsThatCannotBeAPinAreRefusedWithoutCostingATry) {
    // Three and nine digits lie just outside the permitted length, and a letter or a space spoils
    // the text too. Each text is logged as an attempt, but the tries stay at 3.
    for (std::string_view bad : {"", "123", "123456789", "12a4", " 8642", "12 4"})
        EXPECT_EQ(unlock(bad), device::simErrorBadPin) << bad;
    EXPECT_EQ(stateOf("sim.lock"), "locked");
    EXPECT_EQ(stateOf("sim.triesLeft"), "3");
    EXPECT_EQ(attempts().size(), 6u);
    EXPECT_EQ(attempts().front(), "bad_pin/3");
    EXPECT_EQ(unlock(rightPin), 0);
}

TEST_F(DeviceSimTest, WithoutRadioNoPinIsTriedAndNoTryIsLost) {
    setRadio(false);
    // With the radio off, right and wrong PINs get the same answer, so it says nothing about the
    // PIN.
    EXPECT_EQ(unlock(wrongPin), device::simErrorNoRadio);
    EXPECT_EQ(unlock(rightPin), device::simErrorNoRadio);
    EXPECT_EQ(stateOf("sim.lock"), "locked");
    EXPECT_EQ(stateOf("sim.triesLeft"), "3");
    EXPECT_EQ(attempts(), (std::vector<std::string>{"no_radio/3", "no_radio/3"}));
}

TEST_F(DeviceSimTest, AnUnlockedSimAcceptsNothingNewAndLocksWhenTheRadioGoesOff) {
    ASSERT_EQ(unlock(rightPin), 0);
    EXPECT_EQ(unlock(wrongPin), device::simErrorNotLocked);
    EXPECT_EQ(unlock(rightPin), device::simErrorNotLocked);
    EXPECT_EQ(stateOf("sim.triesLeft"), "3");

    setRadio(false);
    // Switching the radio off takes the unlock back, so the PIN is needed again once it is on.
    EXPECT_EQ(stateOf("sim.lock"), "locked");
    setRadio(true);
    EXPECT_EQ(unlock(rightPin), 0);
}

TEST_F(DeviceSimTest, TriesSurviveARadioPowerCycle) {
    EXPECT_EQ(unlock(wrongPin), device::simErrorWrongPin);
    setRadio(false);
    setRadio(true);
    EXPECT_EQ(stateOf("sim.triesLeft"), "2");
    EXPECT_EQ(unlock(wrongPin), device::simErrorWrongPin);
    EXPECT_EQ(stateOf("sim.triesLeft"), "1");
}

TEST_F(DeviceSimTest, ThePinNeverEntersTheLogOrTheState) {
    EXPECT_EQ(unlock(wrongPin), device::simErrorWrongPin);
    EXPECT_EQ(unlock(rightPin), 0);
    std::string text = logText();
    // With an empty log the searches below would pass without proving anything.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find(rightPin), std::string::npos) << text;
    EXPECT_EQ(text.find(wrongPin), std::string::npos) << text;
    for (const auto& [name, value] : state.all()) {
        EXPECT_EQ(value.find(rightPin), std::string::npos) << name;
        EXPECT_EQ(value.find(wrongPin), std::string::npos) << name;
    }
}

TEST_F(DeviceSimTest, AnotherProcessChecksAgainstTheSameStoredPin) {
    // A second SIM object plays the other process: it shares the profile, state and log with the
    // first but needs its own handle.
    device::DeviceSim other(profile, state, log);
    auto handle = other.simInitialize(0);
    ASSERT_TRUE(handle);
    EXPECT_EQ(other.simUnlockPhone(*handle, std::wstring(rightPin.begin(), rightPin.end()), L""), 0);
    EXPECT_EQ(stateOf("sim.lock"), "unlocked");
}

TEST_F(DeviceSimTest, TheStateKeepsTheProfilesHashAndEachProfileIsSaltedAfresh) {
    EXPECT_EQ(stateOf("sim.pinHash"), profile.simPinHash);
    // The same PIN gives a different hash in each profile, so two hashes cannot be compared to see
    // whether the PINs agree; a PIN has to be checked with simPinMatches.
    auto first = device::DeviceProfile::pocketPcPhone().simPinHash;
    auto second = device::DeviceProfile::pocketPcPhone().simPinHash;
    EXPECT_NE(first, second);
    EXPECT_TRUE(device::simPinMatches(first, "1234"));
    EXPECT_TRUE(device::simPinMatches(second, "1234"));
}

TEST_F(DeviceSimTest, ADamagedStoredPinMatchesNothing) {
    // A stored hash that cannot be used counts as a mismatch, so even the right PIN is answered as
    // wrong.
    state.set("sim.pinHash", "nothex");
    EXPECT_EQ(unlock(rightPin), device::simErrorWrongPin);
}

TEST_F(DeviceSimTest, UnknownHandlesAreRefusedWithoutCostingATry) {
    // The PIN is well formed but wrong and would cost a try with a good handle. With an unknown
    // handle it costs none and is not logged either.
    EXPECT_EQ(sim_->simUnlockPhone(simHandle_ + 1, L"0000", L""), device::simErrorBadHandle);
    EXPECT_EQ(sim_->simDeinitialize(simHandle_), 0);
    EXPECT_EQ(unlock(rightPin), device::simErrorBadHandle);
    EXPECT_EQ(sim_->simDeinitialize(simHandle_), device::simErrorBadHandle);
    EXPECT_EQ(stateOf("sim.triesLeft"), "3");
    EXPECT_TRUE(attempts().empty());
}

TEST(DeviceSimWithoutPin, IsUnlockedFromTheStartAndStaysSoAcrossRadioCycles) {
    MemoryDeviceState state;
    device::DeviceProfile profile;
    profile.simPinHash = "";
    device::DeviceSim::initializeState(profile, state);
    EXPECT_EQ(state.get("sim.lock"), "unlocked");
    EXPECT_EQ(state.get("sim.pinHash"), "");
    // Unlike the fixture's SIM, which goes back to locked when the radio goes off, this one must
    // stay unlocked.
    device::DeviceSim::lockOnRadioOff(state);
    EXPECT_EQ(state.get("sim.lock"), "unlocked");
}

}  // namespace
}  // namespace cwx::test
