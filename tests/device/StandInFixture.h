/*
 * Gives each test its own temp folder, a log file inside it, an in-memory state and a small
 * profile. The constructor creates the folder and the destructor deletes it, while the helpers
 * read back what the code under test left in the log and the state.
 */
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/core/DeviceLog.h"
#include "device/core/DeviceProfile.h"
#include "platform/Telephony.h"
#include "support/MemoryDeviceState.h"

namespace cwx::test {

// A device for one stand-in: profile, in-memory state and a device log in a fresh temp folder.
class StandInFixture : public ::testing::Test {
protected:
    // The last argument always returns "t", which keeps that part of the log the same on every
    // run.
    StandInFixture() : folder_(makeFolder()), log(folder_ / "log.jsonl", "test", [] { return std::string("t"); }) {
        profile.lines = {{"Cellular Line", platform::LINEMEDIAMODE_INTERACTIVEVOICE | platform::LINEMEDIAMODE_DATAMODEM},
                         {"Data Line", platform::LINEMEDIAMODE_DATAMODEM}};
        profile.phones = {"Cellular Phone"};
    }
    ~StandInFixture() override {
        // The error_code overload reports failure without throwing, so a failed cleanup cannot end
        // the test run from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The whole log file as written.
    [[nodiscard]] std::string logText() const {
        // A log file that cannot be opened gives an empty string.
        std::ifstream in(log.file());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Matches keep the order in which the log returns them.
    [[nodiscard]] std::vector<device::LogEntry> entries(std::string_view event) const {
        std::vector<device::LogEntry> found;
        for (auto& entry : log.read())
            if (entry.event == event)
                found.push_back(entry);
        return found;
    }
    // The marker lets a test tell a missing value from an empty one.
    [[nodiscard]] std::string stateOf(std::string_view name) { return state.get(name).value_or("<absent>"); }
    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

private:
    static std::filesystem::path makeFolder() {
        // mkdtemp overwrites the six X characters in place, so pattern must be writable and
        // afterwards holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "cwx-standin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    // Must stay declared before log: members are initialised in declaration order, and log's path
    // is built from this one.
    std::filesystem::path folder_;

protected:
    device::DeviceProfile profile;
    MemoryDeviceState state;
    device::DeviceLog log;
};

}  // namespace cwx::test
