#include "device/core/DeviceClock.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "device/assembly/Device.h"

namespace cwx::device {
namespace {

TEST(LocalTimeText, ParsesAndFormats) {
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
    ASSERT_TRUE(first->clock().setLocalTime(*parseLocalTime("2030-06-15 08:00:00")));
    auto seen = formatLocalTime(second->clock().now());
    EXPECT_TRUE(seen == "2030-06-15 08:00:00" || seen == "2030-06-15 08:00:01") << seen;
    second->clock().advance(std::chrono::minutes(90));
    seen = formatLocalTime(first->platform().clock.now());
    EXPECT_TRUE(seen == "2030-06-15 09:30:00" || seen == "2030-06-15 09:30:01") << seen;
    first->clock().reset();
    auto host = toLocalTime(std::chrono::system_clock::now());
    EXPECT_EQ(second->clock().now().year, host.year);
}

}  // namespace
}  // namespace cwx::device
