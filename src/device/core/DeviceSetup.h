#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "device/core/DeviceProfile.h"

namespace cwx::device {

enum class SetupMode {
    KeepExisting,  // a device already set up is left as it is
    Replace,       // fs/ and state/ are cleared and the device is set up afresh
    // What of the device state is damaged is set up afresh; what is whole, and fs/, are kept.
    // A damaged registry database (one that does not open, holds no registry or fails SQLite's
    // check) is moved aside to registry.db.damaged with its write-ahead files and made again
    // with the profile's keys and values; a damaged window table likewise goes to
    // windows.db.damaged and is made again empty. A whole registry keeps every key and value.
    // The profile, the appointments, the data-protection key and the log are kept; an
    // unreadable profile is written anew from the given one.
    Repair,
};

enum class SetupResult { Created, AlreadySetUp, Failed };

// Sets up a device at root with the profile: state/ (mode 0700) with the profile, the registry
// keys the system writes into with their initial values, and fs/ with the system folders,
// sounds and ring tones. Safe when several processes start at once: one sets up, the others
// wait for it and find the device set up. The profile file is written last, so a device whose
// profile exists is complete.
// On failure `why`, when given, names the file and the error.
// With SetupMode::Repair, `setAside`, when given, receives the damaged files moved aside: the file,
// where it went and what was wrong with it.
struct SetAsideFile {
    std::filesystem::path file;
    std::filesystem::path aside;
    std::string damage;
};
[[nodiscard]] SetupResult initDevice(const std::filesystem::path& root, const DeviceProfile& profile,
                                     SetupMode mode = SetupMode::KeepExisting, std::string* why = nullptr,
                                     std::vector<SetAsideFile>* setAside = nullptr);

// The profile a device was set up with; nullopt, with the file and the error in `why` when
// given, when it cannot be read or is not a profile.
[[nodiscard]] std::optional<DeviceProfile> readProfileFile(const std::filesystem::path& file, std::string* why = nullptr);

// Replaces the profile file with this profile (written beside it and renamed into place).
[[nodiscard]] bool writeProfileFile(const std::filesystem::path& file, const DeviceProfile& profile);

// true when the device at root has been set up.
[[nodiscard]] bool isDeviceSetUp(const std::filesystem::path& root);

}  // namespace cwx::device
