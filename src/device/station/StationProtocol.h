#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/Windows.h"

namespace cwx::device {

// The wire protocol between the processes of the window station.
//
// Transport: each process listens on a SOCK_SEQPACKET Unix socket state/windows/<pid>.sock
// (folder mode 0700). Both ends check the other's uid with SO_PEERCRED; a peer of another
// user is refused. The connecting side sends requests (Send, Post); the accepting side
// answers every Send with exactly one Reply carrying the request's sequence number, in any
// order. Nothing else flows on a connection.
//
// Every packet is one frame of exactly kFrameSize bytes, little-endian:
//   offset  size  field
//        0     4  magic        kMagic
//        4     2  version      kVersion
//        6     2  kind         FrameKind
//        8     4  sequence     request number chosen by the sender; echoed by the Reply
//       12     4  message      window message number (0 in a Reply)
//       16     8  window       target Hwnd (0 in a Reply)
//       24     8  wParam       (0 in a Reply)
//       32     8  value        lParam of a request; the window procedure's result in a Reply
// Window messages carry numbers only: no pointer or payload crosses processes.
//
// Send is synchronous: the sender waits for the Reply and keeps serving Sends made to it
// meanwhile. Post is queued by the receiver and never answered.
//
// A packet of another size, a bad magic, version or kind, a Reply on a request connection,
// a request on a reply connection, a Reply nobody waits for, or more than
// kMaxQueuedPerPeer queued messages from one peer is a protocol violation: the receiver
// drops that peer's connection and goes on serving everyone else.
//
// A process holds one connection to each process it sends to. The accepting side serves at most
// kMaxConnectionsPerPeer connections of one process at a time and closes further ones at once;
// a connection that cannot be taken for want of descriptors is closed at once too.

inline constexpr std::uint32_t kMagic = 0x53585743;  // "CWXS"
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kFrameSize = 40;
inline constexpr std::size_t kMaxQueuedPerPeer = 1024;
inline constexpr std::size_t kMaxConnectionsPerPeer = 8;

enum class FrameKind : std::uint16_t { Send = 1, Post = 2, Reply = 3 };

struct Frame {
    FrameKind kind = FrameKind::Post;
    std::uint32_t sequence = 0;
    std::uint32_t message = 0;
    platform::Hwnd window = 0;
    platform::WParam wParam = 0;
    std::int64_t value = 0;  // lParam or result
};

using FrameBytes = std::array<std::byte, kFrameSize>;

[[nodiscard]] FrameBytes encodeFrame(const Frame& frame);
// nullopt for anything that is not one well-formed frame.
[[nodiscard]] std::optional<Frame> decodeFrame(std::span<const std::byte> bytes);

}  // namespace cwx::device
