/*
 * Plays a file through the aplay program, after looking for the program and a playback device
 * afresh on each request.
 */
#include "device/sound/HostSound.h"

#include "device/process/DetachedSpawn.h"

#include <unistd.h>

#include <string>
#include <system_error>

namespace cwx::device {

namespace {

constexpr const char* aplayPath = "/usr/bin/aplay";

bool hasPlaybackDevice() {
    std::error_code error;
    for (std::filesystem::directory_iterator it("/dev/snd", error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // ALSA names its PCM nodes by card, device and direction: pcmC0D0p is playback and counts,
        // pcmC0D0c is capture and does not. Without /dev/snd the loop is never entered and the
        // answer is false.
        if (name.starts_with("pcmC") && name.ends_with("p"))
            return true;
    }
    return false;
}

}  // namespace

bool hostCanPlaySound() { return ::access(aplayPath, X_OK) == 0 && hasPlaybackDevice(); }

bool playOnHost(const std::filesystem::path& file) {
    if (!hostCanPlaySound())
        return false;
    // The player runs detached with default signal handling and no descriptors of ours.
    return spawnDetached(aplayPath, {"-q", file.string()}, {}).has_value();
}

}  // namespace cwx::device
