#pragma once
#include <filesystem>
#include <string>

namespace cwx::device {

// Reads a regular file of the host to its end through a descriptor opened for it, which it
// closes. False (errno telling why) when it cannot be read whole.
[[nodiscard]] bool readOpenedFile(int fd, std::string& bytes);

// Reads a regular file of the host whole. False when it is missing, not a regular file or
// cannot be read; errno tells why.
[[nodiscard]] bool readHostFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace cwx::device
