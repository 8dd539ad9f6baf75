#pragma once
#include <sys/socket.h>
#include <sys/types.h>

#include <optional>

namespace cwx::device {

// Credentials of the process at the other end of a connected Unix socket (SO_PEERCRED).
[[nodiscard]] std::optional<ucred> peerCredentials(int socket);

// A peer may talk to this process's windows only when it runs as the same user.
[[nodiscard]] bool peerAllowed(const std::optional<ucred>& peer, uid_t ownUid);

}  // namespace cwx::device
