#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    std::string savedZone = hostZone ? hostZone : "";
    for (const ZoneCase c : {ZoneCase{"UTC", 12}, ZoneCase{"Asia/Tokyo", 21}, ZoneCase{"America/New_York", 7}}) {
        std::string pattern = (fs::temp_directory_path() / "cwx-zone-XXXXXX").string();
        fs::path folder = ::mkdtemp(pattern.data());
        auto profile = cwx::device::DeviceProfile::pocketPcPhone();
        profile.timeZone = c.zone;
        ASSERT_NE(cwx::device::initDevice(folder / "device", profile), cwx::device::SetupResult::Failed);
        auto device = cwx::device::Device::open(folder / "device", "Test.exe", cwx::device::SelfInstall::Skip);
        ASSERT_TRUE(device);
        // 2030-01-14 12:00:00 UTC.
        device->clock().moveTo(std::chrono::system_clock::from_time_t(1894622400));
        EXPECT_EQ(device->clock().now().hour, c.hourInJanuary) << c.zone;
        device.reset();
        fs::remove_all(folder);
    }
    if (hostZone)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
