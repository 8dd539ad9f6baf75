// The calendar's fast paths against the plain libical one, over the calendar fuzz target's seed
// files and the calendar test files: every window of every file, in two device zones, reads the
// same both ways (CalendarDifferential), and the device answers searches the same on either path.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "device/calendar/CalendarDifferential.h"
#include "device/calendar/CalendarPath.h"
#include "device/core/CivilTime.h"

namespace cwx::test {
namespace {

namespace fs = std::filesystem;
using platform::LocalTime;

const fs::path kSource = fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();

// Every calendar file of the fuzz target's seeds and of the calendar tests.
std::vector<fs::path> calendarFiles() {
    std::vector<fs::path> files;
    for (const fs::path& folder : {kSource / "fuzz" / "corpus" / "calendar", kSource / "tests" / "device" / "calendar" / "corpus"})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".ics")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CalendarFastPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* zone = ::getenv("TZ"))
            savedZone = zone;
    }
    void TearDown() override {
        device::useCalendarPath(device::CalendarPath::Fast);
        if (savedZone)
            ::setenv("TZ", savedZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::optional<std::string> savedZone;
    device::test::TempFolder dir;
};

TEST_F(CalendarFastPathsTest, EveryCalendarFileReadsTheSameOnTheFastAndThePlainPath) {
    const auto files = calendarFiles();
    ASSERT_GE(files.size(), 10u) << "the seeds and the test files are found";
    // Windows of 400 days around the files' appointments (most lie in 2018 to 2031), and the years
    // of their clock changes.
    const LocalTime windows[] = {{2018, 1, 1, 0, 0, 0, 1}, {2024, 12, 1, 0, 0, 0, 0}, {2029, 12, 20, 0, 0, 0, 5},
                                 {2031, 2, 15, 0, 0, 0, 6}};
    for (const char* zone : {"Europe/Berlin", "America/New_York"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        for (const auto& file : files) {
            const std::string text = contentOf(file);
            for (const auto& from : windows) {
                SCOPED_TRACE(file.filename().string() + " in " + zone + " from " + std::to_string(from.year) + "-" +
                             std::to_string(from.month));
                EXPECT_EQ(device::fastPathsDiffer(text, device::civilSeconds(from), 400, dir.path() / "kept"), std::nullopt);
            }
        }
    }
}

TEST_F(CalendarFastPathsTest, TheEnvironmentChoosesThePlainPath) {
    struct Case {
        const char* value;  // nullptr: not set
        device::CalendarPath path;
    };
    const Case cases[] = {{nullptr, device::CalendarPath::Fast},
                          {"", device::CalendarPath::Fast},
                          {"0", device::CalendarPath::Fast},
                          {"1", device::CalendarPath::Plain},
                          {"yes", device::CalendarPath::Plain}};
    const char* saved = ::getenv("CWX_CALENDAR_PLAIN");
    const std::optional<std::string> savedValue = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        if (c.value)
            ::setenv("CWX_CALENDAR_PLAIN", c.value, 1);
        else
            ::unsetenv("CWX_CALENDAR_PLAIN");
        device::useCalendarPathOfEnvironment();
        EXPECT_EQ(device::calendarPath(), c.path);
    }
    if (savedValue)
        ::setenv("CWX_CALENDAR_PLAIN", savedValue->c_str(), 1);
    else
        ::unsetenv("CWX_CALENDAR_PLAIN");
    device::useCalendarPathOfEnvironment();
}

}  // namespace
}  // namespace cwx::test
