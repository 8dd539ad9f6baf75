/*
 * Carries out audio requests by recording them: a volume goes to the device state and the log, a
 * refresh reads the registry into the log, and a sound is resolved to a host file, played if
 * possible and logged. Whether the host made a sound shows only in the log and never changes a
 * result.
 */
#include "device/sound/DeviceAudio.h"

#include <system_error>
#include <vector>

#include "device/sound/HostSound.h"
#include "device/core/StandInState.h"
#include "device/core/DeviceText.h"

namespace cwx::device {

DeviceAudio::DeviceAudio(DeviceState& state, DeviceLog& log, platform::Registry& registry, HostPathResolver hostPath,
                         SoundOutput output)
    : state_(state), log_(log), registry_(registry), hostPath_(std::move(hostPath)), output_(output) {}

bool DeviceAudio::waveOutSetVolume(std::uint32_t volume) {
    if (!state_.set(stateKey::waveVolume, std::to_string(volume)))
        return false;
    // The low 16 bits are the left channel and the high 16 the right: 0x8000FFFF logs left 65535
    // and right 32768.
    log_.append("audio.wave_volume", {{"volume", volume}, {"left", volume & 0xFFFF}, {"right", volume >> 16}});
    return true;
}

void DeviceAudio::audioUpdateFromRegistry() {
    std::vector<LogField> fields;
    if (auto key = registry_.openKey(platform::RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume")) {
        struct Watched {
            const wchar_t* valueName;
            const char* field;
        };
        for (auto [valueName, field] : {Watched{L"Volume", "volume"}, Watched{L"Ringer", "ringer"}, Watched{L"Mute", "mute"}}) {
            auto value = registry_.queryValue(*key, valueName);
            // A value that is absent or not a DWORD leaves its field out, so a missing setting is
            // not mistaken for 0. Without the key the entry is logged with no fields.
            if (auto number = value ? platform::asDword(*value) : std::nullopt)
                fields.emplace_back(field, *number);
        }
        registry_.closeKey(*key);
    }
    log_.append("audio.refresh", fields);
}

bool DeviceAudio::playSound(std::wstring_view path, std::uint32_t flags) {
    if (path.empty()) {
        log_.append("sound.stop");
        return true;
    }
    std::optional<std::filesystem::path> file = hostPath_ ? hostPath_(path) : std::nullopt;
    std::error_code error;
    bool exists = file && std::filesystem::is_regular_file(*file, error);
    // The order matters: the player starts only for an existing regular file and when host output
    // is chosen.
    bool played = exists && output_ == SoundOutput::Host && playOnHost(*file);
    std::string devicePath = toUtf8(path);
    // A path whose file is missing is kept as the last sound too, in the device's spelling and not
    // the host's.
    state_.set(stateKey::lastSound, devicePath);
    log_.append("sound.play", {{"path", devicePath},
                               {"exists", exists ? 1 : 0},
                               {"played", played ? 1 : 0},
                               {"async", (flags & platform::SND_ASYNC) != 0 ? 1 : 0}});
    return exists;
}

}  // namespace cwx::device
