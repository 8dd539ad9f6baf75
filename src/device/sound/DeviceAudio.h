#pragma once
// The sound room: volumes, played sounds and their host playback (Audio). Uses the core and
// processes (a host player is a detached process).
#include <filesystem>
#include <functional>
#include <optional>

#include "device/core/DeviceLog.h"
#include "device/core/DeviceState.h"
#include "platform/Audio.h"
#include "platform/Registry.h"

namespace cwx::device {

// The host file behind a device path; nullopt for a path outside the device's file system.
using HostPathResolver = std::function<std::optional<std::filesystem::path>(std::wstring_view devicePath)>;

// Whether played sounds reach the host's sound output (when it has one) or are only logged.
enum class SoundOutput { Host, LogOnly };

// The audio system: the wave volume lives in DeviceState; a played sound is logged with
// whether its file exists, kept as the last sound, and played on the host when it can.
class DeviceAudio final : public platform::Audio {
public:
    DeviceAudio(DeviceState& state, DeviceLog& log, platform::Registry& registry, HostPathResolver hostPath,
                SoundOutput output);

    bool waveOutSetVolume(std::uint32_t volume) override;
    // Logs the volume and sound-class settings the audio system now follows.
    void audioUpdateFromRegistry() override;
    // True when the file exists (an empty path stops sounds and is true); the sound plays
    // detached whatever the flags say.
    bool playSound(std::wstring_view path, std::uint32_t flags) override;

private:
    DeviceState& state_;
    DeviceLog& log_;
    platform::Registry& registry_;
    HostPathResolver hostPath_;
    SoundOutput output_;
};

}  // namespace cwx::device
