/*
 * Checks how device time and host time zones meet. One test opens a device per zone, moves its
 * clock to a fixed UTC instant and compares the local hour. The other sets the process's zone and
 * turns local times around Berlin's clock changes into instants. TZ belongs to the whole process,
 * so a test that leaves it changed would affect those run after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "device/assembly/Device.h"
#include "device/core/DeviceClock.h"
#include "device/core/DeviceSetup.h"

namespace {

namespace fs = std::filesystem;

struct ZoneCase {
    const char* zone;
    int hourInJanuary;  // local hour of 2030-01-14 12:00 UTC
};

// Opens a device whose profile names a time zone; the clock reads that zone's local time.
TEST(DeviceTimeZone, TheClockShowsTheProfilesLocalTime) {
    const char* hostZone = std::getenv("TZ");
    // Copied because a later change to the environment may invalidate the pointer from getenv;
    // after this, hostZone only tells whether TZ was set.
    std::string savedZone = hostZone ? hostZone : "";
    for (const ZoneCase c : {ZoneCase{"UTC", 12}, ZoneCase{"Asia/Tokyo", 21}, ZoneCase{"America/New_York", 7}}) {
        std::string pattern = (fs::temp_directory_path() / "cwx-zone-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so the string must be writable.
        fs::path folder = ::mkdtemp(pattern.data());
        auto profile = cwx::device::DeviceProfile::pocketPcPhone();
        profile.timeZone = c.zone;
        ASSERT_NE(cwx::device::initDevice(folder / "device", profile), cwx::device::SetupResult::Failed);
        auto device = cwx::device::Device::open(folder / "device", "Test.exe", cwx::device::SelfInstall::Skip);
        ASSERT_TRUE(device);
        // 2030-01-14 12:00:00 UTC.
        device->clock().moveTo(std::chrono::system_clock::from_time_t(1894622400));
        EXPECT_EQ(device->clock().now().hour, c.hourInJanuary) << c.zone;
        // The device is closed before the folder it was opened from is deleted.
        device.reset();
        fs::remove_all(folder);
    }
    if (hostZone)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Sets TZ for the test's life and restores the host's afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* host = std::getenv("TZ"))
            saved_ = host;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Runs also when a failed ASSERT leaves the test early. An unset TZ is unset again, not left
    // empty.
    ~ZoneScope() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST(DeviceTimeZone, SkippedTimesGiveTheFirstInstantAfterAndRepeatedTimesTheirFirstOccurrence) {
    ZoneScope zone("Europe/Berlin");
    struct Case {
        const char* local;
        std::time_t utc;  // the instant expected, seconds since 1970 UTC
    };
    // Berlin is UTC+1 in winter and UTC+2 in summer. The first 02:30 on 31 October is 00:30 UTC,
    // 1824942600; the second would be 3600 more. 03:00 is already winter time, 02:00 UTC, hence
    // 5400 more.
    const Case cases[] = {
        {"2027-03-28 01:59:59", 1806195599},  // the last second before the clocks go forward
        {"2027-03-28 02:00:00", 1806195600},  // skipped: the instant the clock reads 03:00
        {"2027-03-28 02:30:00", 1806195600},
        {"2027-03-28 02:59:59", 1806195600},
        {"2027-03-28 03:00:00", 1806195600},
        {"2027-10-31 02:30:00", 1824942600},  // occurs twice: summer time first
        {"2027-10-31 03:00:00", 1824948000},
    };
    for (const auto& c : cases) {
        auto time = cwx::device::parseLocalTime(c.local);
        ASSERT_TRUE(time) << c.local;
        auto instant = cwx::device::fromLocalTime(*time);
        ASSERT_TRUE(instant) << c.local;
        EXPECT_EQ(std::chrono::system_clock::to_time_t(*instant), c.utc) << c.local;
    }
    // 2027 is no leap year: the date is refused, not rolled over to 1 March.
    EXPECT_FALSE(cwx::device::fromLocalTime({2027, 2, 29, 10, 0, 0, 0}));
    // Hour 24 is refused too, not read as the next midnight.
    EXPECT_FALSE(cwx::device::fromLocalTime({2027, 3, 28, 24, 0, 0, 0}));
    EXPECT_TRUE(cwx::device::firstInstant());
    EXPECT_TRUE(cwx::device::lastInstant());
}

}  // namespace
