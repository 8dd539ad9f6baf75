/*
 * Checks the device clock from three sides: local times as text, a clock setting shared through
 * the device folder, and the conversion between instants and local times around daylight-saving
 * changes. The zone tests set TZ for the whole process through a scope object and convert fixed
 * instants, so their results do not depend on the host's zone or the current time.
 */
#include "device/core/DeviceClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "TempFolder.h"
#include "device/assembly/Device.h"

namespace cwx::device {
namespace {

TEST(LocalTimeText, ParsesAndFormats) {
    // The seconds may be left out and then count as 0, while the formatter writes them in every
    // case below.
    auto time = parseLocalTime("2024-02-29 07:30");
    ASSERT_TRUE(time);
    EXPECT_EQ(formatLocalTime(*time), "2024-02-29 07:30:00");
    EXPECT_EQ(time->dayOfWeek, 4) << "a Thursday";
    EXPECT_EQ(formatLocalTime(*parseLocalTime("1999-12-31 23:59:58")), "1999-12-31 23:59:58");
    for (const char* bad : {"2023-02-29 07:30", "2024-13-01 00:00", "2024-01-01 24:00", "2024-01-01 7:30", "2024-01-01T07:30",
                            "2024-01-01 07:60", "", "2024-01-01 07:30:5x"})
        EXPECT_FALSE(parseLocalTime(bad)) << bad;
}

// Two Device instances stand for two processes of the same device.
TEST(DeviceClock, SetAndAdvanceAreSharedByEveryProcess) {
    test::TempFolder temp;
    auto first = Device::open(temp.path() / "device", "First.exe", SelfInstall::Skip);
    auto second = Device::open(temp.path() / "device", "Second.exe", SelfInstall::Skip);
    ASSERT_TRUE(first && second);
    // The setting travels both ways: set through the first instance and read through the second,
    // then advanced through the second and read through the first.
    ASSERT_TRUE(first->clock().setLocalTime(*parseLocalTime("2030-06-15 08:00:00")));
    auto seen = formatLocalTime(second->clock().now());
    // The clock keeps running after it is set, so a second may pass before it is read.
    EXPECT_TRUE(seen == "2030-06-15 08:00:00" || seen == "2030-06-15 08:00:01") << seen;
    second->clock().advance(std::chrono::minutes(90));
    seen = formatLocalTime(first->platform().clock.now());
    EXPECT_TRUE(seen == "2030-06-15 09:30:00" || seen == "2030-06-15 09:30:01") << seen;
    first->clock().reset();
    auto host = toLocalTime(std::chrono::system_clock::now());
    EXPECT_EQ(second->clock().now().year, host.year);
}

// Sets TZ for the test's lifetime.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        // With no old value saved_ stays empty, and the destructor removes TZ instead of restoring
        // it.
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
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

std::chrono::system_clock::time_point utc(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

TEST(DeviceClockZones, ATimeOfTheRepeatedHourNamesEachPassByItsFold) {
    struct Case {
        const char* zone;
        std::int64_t firstPass;  // the instant of the repeated time's first pass; the second is an hour later
        const char* local;
    };
    // 2026-10-25 02:50 in Berlin (00:50 and 01:50 UTC); 2026-11-01 01:50 in New York (05:50 and 06:50 UTC).
    for (const Case c : {Case{"Europe/Berlin", 1792889400, "2026-10-25 02:50:00"},
                         Case{"America/New_York", 1793512200, "2026-11-01 01:50:00"}}) {
        // Built inside the loop, so each case puts the old zone back before the next one sets its
        // own.
        ZoneScope zone(c.zone);
        const auto first = toLocalTimeWithFold(utc(c.firstPass));
        const auto second = toLocalTimeWithFold(utc(c.firstPass + 3600));
        // The plain format gives both passes the same text; only the fold tells them apart, and
        // the way back to an instant depends on it.
        EXPECT_EQ(formatLocalTime(first), c.local) << c.zone;
        EXPECT_EQ(formatLocalTime(second), c.local) << c.zone;
        EXPECT_EQ(first.fold, 0) << c.zone;
        EXPECT_EQ(second.fold, 1) << c.zone;
        EXPECT_EQ(fromLocalTime(first), utc(c.firstPass)) << c.zone;
        EXPECT_EQ(fromLocalTime(second), utc(c.firstPass + 3600)) << c.zone;
        // An hour earlier and later the clock shows each time once: fold 0, whatever is asked.
        auto before = toLocalTimeWithFold(utc(c.firstPass - 3600));
        EXPECT_EQ(before.fold, 0) << c.zone;
        // Berlin shows 01:50 once that night, so a fold of 1 has no second pass to name and must
        // not move the result by an hour.
        before.fold = 1;
        EXPECT_EQ(fromLocalTime(before), utc(c.firstPass - 3600)) << c.zone;
        EXPECT_EQ(toLocalTimeWithFold(utc(c.firstPass + 7200)).fold, 0) << c.zone;
    }
}

// Berlin's clock jumps from 02:00 to 03:00 that night. Applying the winter offset to 02:30 would
// give 01:30 UTC and the summer offset 00:30 UTC; the expected result is neither, but the jump
// itself at 01:00 UTC.
TEST(DeviceClockZones, ASkippedTimeNamesTheFirstInstantAfterTheGap) {
    ZoneScope zone("Europe/Berlin");
    // 2026-03-29 02:30 does not occur; 03:00 CEST is 01:00 UTC.
    EXPECT_EQ(fromLocalTime(*parseLocalTime("2026-03-29 02:30")), utc(1774746000));
}

}  // namespace
}  // namespace cwx::device
