/*
 * Makes and checks the stored form of a SIM PIN. Hashing draws a random salt, keys the hash with
 * it and joins both as hex text; matching splits that text, hashes the offered PIN with the
 * recovered salt and compares the two results. Because the salt differs each time, hashing one PIN
 * twice gives different texts, so stored forms can't be compared with each other to find equal
 * PINs.
 */
#include "device/core/SimPinHash.h"

#include <sodium.h>

#include <array>
#include <cstdint>

namespace cwx::device {

namespace {

constexpr std::size_t saltBytes = 16;
constexpr std::size_t hashBytes = 32;

std::string hexText(const std::uint8_t* bytes, std::size_t size) {
    // sodium_bin2hex also writes a terminating zero, which needs the extra byte and is dropped
    // again below.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

bool fromHex(std::string_view hex, std::uint8_t* bytes, std::size_t size) {
    std::size_t length = 0;
    // The length is checked first, so a short or long part fails before decoding: the salt needs
    // 32 digits and the hash 64, which makes a stored form 97 characters with its colon.
    return hex.size() == size * 2 &&
           sodium_hex2bin(bytes, size, hex.data(), hex.size(), nullptr, &length, nullptr) == 0 && length == size;
}

// Salt and hash of a stored form; false when it is not well formed.
bool split(std::string_view stored, std::array<std::uint8_t, saltBytes>& salt,
           std::array<std::uint8_t, hashBytes>& hash) {
    // Splitting at the first colon is enough, since a second one would fall into the hash part and
    // fail as a non-hex character.
    auto colon = stored.find(':');
    return colon != std::string_view::npos && fromHex(stored.substr(0, colon), salt.data(), salt.size()) &&
           fromHex(stored.substr(colon + 1), hash.data(), hash.size());
}

std::array<std::uint8_t, hashBytes> pinHash(const std::uint8_t* salt, std::string_view pin) {
    std::array<std::uint8_t, hashBytes> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(pin.data()), pin.size(), salt,
                       saltBytes);
    return hash;
}

void ensureSodium() {
    // Safe to call from any thread and more than once.
    [[maybe_unused]] int ready = sodium_init();
}

}  // namespace

std::string hashSimPin(std::string_view pin) {
    if (pin.empty())
        return {};
    ensureSodium();
    std::array<std::uint8_t, saltBytes> salt{};
    randombytes_buf(salt.data(), salt.size());
    auto hash = pinHash(salt.data(), pin);
    std::string stored = hexText(salt.data(), salt.size()) + ":" + hexText(hash.data(), hash.size());
    sodium_memzero(hash.data(), hash.size());
    return stored;
}

bool simPinMatches(std::string_view stored, std::string_view pin) {
    std::array<std::uint8_t, saltBytes> salt{};
    std::array<std::uint8_t, hashBytes> expected{};
    if (!split(stored, salt, expected))
        return false;
    ensureSodium();
    auto offered = pinHash(salt.data(), pin);
    // sodium_memcmp takes the same time wherever the bytes differ, so timing doesn't tell how much
    // of the hash agreed.
    bool same = sodium_memcmp(offered.data(), expected.data(), hashBytes) == 0;
    sodium_memzero(offered.data(), offered.size());
    return same;
}

bool isWellFormedSimPin(std::string_view pin) {
    return pin.size() >= 4 && pin.size() <= 8 && pin.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isSimPinHash(std::string_view text) {
    std::array<std::uint8_t, saltBytes> salt{};
    std::array<std::uint8_t, hashBytes> hash{};
    return text.empty() || split(text, salt, hash);
}

}  // namespace cwx::device
