#include "device/core/DeviceLayout.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace cwx::device {

namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path defaultDeviceRoot() {
    if (const char* device = std::getenv("CWX_DEVICE"); device && *device)
        return device;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "calmwise" / "device";
    return homeFolder() / ".local" / "share" / "calmwise" / "device";
}

}  // namespace cwx::device
