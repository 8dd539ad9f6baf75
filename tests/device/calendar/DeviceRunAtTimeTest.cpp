/*
 * Checks that a run-at-time registration keeps the exact instant it stands for when the wall clock
 * repeats an hour. The fixture runs the service in Berlin's zone on an in-memory state. One test
 * registers through the service and asks what is due; the other puts raw values into the state and
 * sees which come back as registrations. The instants are passed in as arguments, so nothing waits
 * for a real clock.
 */
#include "device/calendar/DeviceRunAtTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "TempFolder.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceLog.h"
#include "support/MemoryDeviceState.h"

namespace cwx::device {
namespace {

using std::chrono::system_clock;

// The device's zone for the test's lifetime.
class BerlinTime {
public:
    BerlinTime() {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }
    ~BerlinTime() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

system_clock::time_point utc(std::int64_t seconds) { return system_clock::time_point(std::chrono::seconds(seconds)); }

class DeviceRunAtTimeTest : public ::testing::Test {
protected:
    // Declared first so that TZ is Berlin before the other members are built and is put back only
    // after they are gone.
    BerlinTime zone;
    test::TempFolder folder;
    cwx::test::MemoryDeviceState state;
    DeviceLog log{folder.path() / "log.jsonl", "Test.exe", [] { return std::string("now"); }};
    DeviceRunAtTime service{state, log};
};

// 2026-10-25 02:50 in Berlin: 00:50 UTC in summer time, 01:50 UTC in winter time.
constexpr std::int64_t kFirstPass = 1792889400;
constexpr std::int64_t kSecondPass = kFirstPass + 3600;

TEST_F(DeviceRunAtTimeTest, ARegistrationIsTheInstantItsFoldNames) {
    for (const std::int64_t instant : {kFirstPass, kSecondPass}) {
        const platform::LocalTime when = toLocalTimeWithFold(utc(instant));
        ASSERT_TRUE(service.ceRunAppAtTime(L"\\Temp\\A.exe", when));
        auto registrations = service.registrations();
        ASSERT_EQ(registrations.size(), 1u);
        EXPECT_EQ(registrations[0].at, utc(instant));
        EXPECT_EQ(formatLocalTimeWithFold(registrations[0].when),
                  instant == kFirstPass ? "2026-10-25 02:50:00" : "2026-10-25 02:50:00 (second pass)");
        // In the second round this is 02:49:59 of the second pass, 3599 seconds after the first
        // pass's 02:50. A registration that had lost its fold would already be due here.
        EXPECT_TRUE(service.due(utc(instant - 1)).empty());
        EXPECT_EQ(service.due(utc(instant)).size(), 1u);
    }
}

TEST_F(DeviceRunAtTimeTest, AValueWithoutItsInstantIsItsLocalTimesFirstPassAndADamagedOneIsNone) {
    // With no @instant the local time alone decides, read as summer time: 1792889405.
    state.set("runattime.\\temp\\old.exe", "2026-10-25 02:50:05|\\Temp\\Old.exe");
    // Twenty digits do not fit a signed 64-bit number.
    state.set("runattime.\\temp\\bad.exe", "2026-10-25 02:50:05@99999999999999999999|\\Temp\\Bad.exe");
    // This number does fit, but it lies more than three centuries before the local time beside it.
    state.set("runattime.\\temp\\far.exe", "2026-10-25 02:50:05@-9999999999|\\Temp\\Far.exe");
    auto registrations = service.registrations();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].program, L"\\Temp\\Old.exe");
    EXPECT_EQ(registrations[0].at, utc(kFirstPass + 5));
}

}  // namespace
}  // namespace cwx::device
