#pragma once
#include <chrono>
#include <string>

namespace cwx::device {

// A small valid WAV file made here: RIFF, PCM, mono, 8 kHz, 8-bit, a sine tone of the given
// pitch and length. The device's system sounds and ring tones are made this way.
[[nodiscard]] std::string makeToneWave(double frequencyHz, std::chrono::milliseconds length);

}  // namespace cwx::device
