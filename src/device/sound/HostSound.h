#pragma once
#include <filesystem>

namespace cwx::device {

// Whether this host can play sounds: an ALSA playback device and the aplay program.
[[nodiscard]] bool hostCanPlaySound();
// Starts aplay on the file, detached (no shell, no wait, its output discarded); false when
// the host cannot play or the program did not start.
bool playOnHost(const std::filesystem::path& file);

}  // namespace cwx::device
