#include "device/core/WaveTone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace cwx::device {

namespace {

void put32(std::string& out, std::uint32_t number) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((number >> shift) & 0xFF);
}

void put16(std::string& out, std::uint16_t number) {
    out += static_cast<char>(number & 0xFF);
    out += static_cast<char>(number >> 8);
}

}  // namespace

std::string makeToneWave(double frequencyHz, std::chrono::milliseconds length) {
    constexpr std::uint32_t sampleRate = 8000;
    auto samples = static_cast<std::uint32_t>(sampleRate * length.count() / 1000);
    std::string wave;
    wave += "RIFF";
    put32(wave, 36 + samples + samples % 2);
    wave += "WAVEfmt ";
    put32(wave, 16);          // format chunk size
    put16(wave, 1);           // PCM
    put16(wave, 1);           // mono
    put32(wave, sampleRate);  // samples per second
    put32(wave, sampleRate);  // bytes per second
    put16(wave, 1);           // block align
    put16(wave, 8);           // bits per sample
    wave += "data";
    put32(wave, samples);
    for (std::uint32_t i = 0; i < samples; ++i) {
        // Unsigned 8-bit samples around 128, faded in and out to avoid clicks.
        double fade = std::min({1.0, i / 200.0, (samples - i) / 200.0});
        double value = std::sin(2 * std::numbers::pi * frequencyHz * i / sampleRate) * 90 * fade;
        wave += static_cast<char>(static_cast<std::uint8_t>(128 + std::lround(value)));
    }
    if (samples % 2 == 1)
        wave += '\0';  // chunks are padded to even length
    return wave;
}

}  // namespace cwx::device
