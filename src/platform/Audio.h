#pragma once
#include <cstdint>
#include <string_view>

namespace cwx::platform {

inline constexpr std::uint32_t SND_ASYNC = 0x0001;

class Audio {
public:
    virtual ~Audio() = default;
    // Volume of the wave output: left channel in the low 16 bits, right in the high 16 bits.
    // false when the volume could not be set.
    virtual bool waveOutSetVolume(std::uint32_t volume) = 0;
    // Makes the audio system re-read its volume settings from the registry.
    virtual void audioUpdateFromRegistry() = 0;
    // Plays a sound file; with SND_ASYNC it returns at once while the sound plays.
    virtual bool playSound(std::wstring_view path, std::uint32_t flags) = 0;
};

}  // namespace cwx::platform
