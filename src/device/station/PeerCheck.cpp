/*
 * Asks the kernel which process holds the other end of a connected socket and admits it only under
 * this user's uid; a failed lookup counts as refusal.
 */
#include "device/station/PeerCheck.h"

namespace cwx::device {

std::optional<ucred> peerCredentials(int socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials;
}

bool peerAllowed(const std::optional<ucred>& peer, uid_t ownUid) {
    return peer && peer->pid > 0 && peer->uid == ownUid;
}

}  // namespace cwx::device
