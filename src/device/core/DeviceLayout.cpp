#include "device/core/DeviceLayout.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace cwx::device {

namespace {

// The home folder of this process's user in the local user table (name:password:uid:gid:
// comment:home:shell). The programs are linked statically, where the C library's user look-up
// would have to load its name-service modules at run time.
std::filesystem::path userTableHome(uid_t uid) {
    std::ifstream table("/etc/passwd");
    const std::string wanted = std::to_string(uid);
    std::string line;
    while (std::getline(table, line)) {
        std::size_t fieldStart = 0;
        std::string fields[7];
        int count = 0;
        for (; count < 7; ++count) {
            std::size_t end = line.find(':', fieldStart);
            fields[count] = line.substr(fieldStart, end == std::string::npos ? std::string::npos : end - fieldStart);
            if (end == std::string::npos) {
                ++count;
                break;
            }
            fieldStart = end + 1;
        }
        if (count >= 6 && fields[2] == wanted && !fields[5].empty())
            return fields[5];
    }
    return {};
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (auto home = userTableHome(::getuid()); !home.empty())
        return home;
    return "/";
}

}  // namespace

std::filesystem::path absoluteDeviceRoot(const std::filesystem::path& root) {
    if (root.empty() || root.is_absolute())
        return root;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(root, error);
    if (error)
        return root;
    absolute = absolute.lexically_normal();
    // "dev/" names the folder dev: its layout paths are made by appending to it.
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

std::filesystem::path defaultDeviceRoot() {
    if (const char* device = std::getenv("CWX_DEVICE"); device && *device)
        return absoluteDeviceRoot(device);
    // A relative XDG_DATA_HOME is not a base folder at all (the XDG rules have it ignored): it
    // would name another folder from every working folder.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return std::filesystem::path(data) / "calmwise" / "device";
    return absoluteDeviceRoot(homeFolder() / ".local" / "share" / "calmwise" / "device");
}

}  // namespace cwx::device
