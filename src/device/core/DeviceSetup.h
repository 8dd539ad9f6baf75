#pragma once
#include <filesystem>

#include "device/core/DeviceProfile.h"

namespace cwx::device {

enum class SetupMode {
    KeepExisting,  // a device already set up is left as it is
    Replace,       // fs/ and state/ are cleared and the device is set up afresh
};

enum class SetupResult { Created, AlreadySetUp, Failed };

// Sets up a device at root with the profile: state/ (mode 0700) with the profile, the registry
// keys the system writes into with their initial values, and fs/ with the system folders,
// sounds and ring tones. Safe when several processes start at once: one sets up, the others
// wait for it and find the device set up. The profile file is written last, so a device whose
// profile exists is complete.
[[nodiscard]] SetupResult initDevice(const std::filesystem::path& root, const DeviceProfile& profile,
                                     SetupMode mode = SetupMode::KeepExisting);

// true when the device at root has been set up.
[[nodiscard]] bool isDeviceSetUp(const std::filesystem::path& root);

}  // namespace cwx::device
