/*
 * Simulates the phone's SIM lock on top of DeviceState, which holds the lock word, the tries left
 * and a salted hash of the PIN. Constructing the object fills that state from the profile only if
 * no hash is stored yet, so a lock or a spent try carries over to the next object. A caller takes
 * a handle from simInitialize, passes it to simUnlockPhone and returns it through simDeinitialize;
 * handles live in this object, not in the state.
 */
#include "device/DeviceSim.h"

#include <sodium.h>

#include <array>
#include <string>

#include "device/StandInState.h"
#include "device/DeviceText.h"

namespace cwx::device {

namespace {

constexpr std::size_t saltBytes = 16;
constexpr std::size_t hashBytes = 32;

std::string hexText(const std::uint8_t* bytes, std::size_t size) {
    // sodium_bin2hex also writes a closing NUL, so 16 bytes need 33 characters; pop_back then
    // leaves 32.
    std::string text(size * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), bytes, size);
    text.pop_back();
    return text;
}

bool fromHex(std::string_view hex, std::uint8_t* bytes, std::size_t size) {
    std::size_t length = 0;
    // The length is checked first, so a shortened or overlong text is refused before decoding: 16
    // bytes take exactly 32 digits.
    return hex.size() == size * 2 &&
           sodium_hex2bin(bytes, size, hex.data(), hex.size(), nullptr, &length, nullptr) == 0 && length == size;
}

// Keyed BLAKE2b of the PIN with the device's salt as key.
std::array<std::uint8_t, hashBytes> pinHash(const std::uint8_t* salt, std::string_view pin) {
    std::array<std::uint8_t, hashBytes> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(pin.data()), pin.size(), salt,
                       saltBytes);
    return hash;
}

// "<salt hex>:<hash hex>" of a PIN, "" for no PIN.
std::string storedPin(std::string_view pin) {
    if (pin.empty())
        return {};
    // A fresh random salt each time, so the same PIN stored twice gives two different texts.
    std::array<std::uint8_t, saltBytes> salt{};
    randombytes_buf(salt.data(), salt.size());
    auto hash = pinHash(salt.data(), pin);
    // 32 digits of salt, a colon and 64 digits of hash: 97 characters.
    std::string stored = hexText(salt.data(), salt.size()) + ":" + hexText(hash.data(), hash.size());
    sodium_memzero(hash.data(), hash.size());
    return stored;
}

// Whether the offered PIN matches the stored form; a damaged stored form matches nothing.
bool pinMatches(std::string_view stored, std::string_view pin) {
    // The empty text stored for "no PIN" has no colon, so it matches no offered PIN, not even an
    // empty one.
    auto colon = stored.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::array<std::uint8_t, saltBytes> salt{};
    std::array<std::uint8_t, hashBytes> expected{};
    if (!fromHex(stored.substr(0, colon), salt.data(), salt.size()) ||
        !fromHex(stored.substr(colon + 1), expected.data(), expected.size()))
        return false;
    auto offered = pinHash(salt.data(), pin);
    // Compares in constant time, so the duration does not tell how many leading bytes agree.
    return sodium_memcmp(offered.data(), expected.data(), hashBytes) == 0;
}

void ensureSodium() {
    // Safe to call from any thread and more than once.
    [[maybe_unused]] int ready = sodium_init();
}

}  // namespace

DeviceSim::DeviceSim(const DeviceProfile& profile, DeviceState& state, DeviceLog& log) : state_(state), log_(log) {
    // libsodium has to be initialised before the random and hash calls; initializeState repeats
    // this because it can also run without this constructor's call.
    ensureSodium();
    if (!state_.get(stateKey::simPinHash))
        initializeState(profile, state_);
}

void DeviceSim::initializeState(const DeviceProfile& profile, DeviceState& state) {
    ensureSodium();
    state.set(stateKey::simLock, profile.simPin.empty() ? simUnlocked : simLocked);
    state.set(stateKey::simTriesLeft, std::to_string(simTries));
    // Written last: its presence says the SIM state is complete.
    state.set(stateKey::simPinHash, storedPin(profile.simPin));
}

// Relocks only a SIM that has a PIN and is unlocked. A blocked SIM stays blocked, and one without
// a PIN stays open.
void DeviceSim::lockOnRadioOff(DeviceState& state) {
    auto stored = state.get(stateKey::simPinHash);
    if (stored && !stored->empty() && state.get(stateKey::simLock) == simUnlocked)
        state.set(stateKey::simLock, simLocked);
}

std::optional<platform::SimHandle> DeviceSim::simInitialize(std::uint32_t /*flags*/) {
    // Numbers count upwards and are not handed out again after simDeinitialize, so an old handle
    // is not mistaken for a newer one.
    platform::SimHandle handle = nextHandle_++;
    handles_.insert(handle);
    return handle;
}

platform::RadioResult DeviceSim::simUnlockPhone(platform::SimHandle sim, std::wstring_view pin,
                                                std::wstring_view /*newPin*/) {
    if (!handles_.contains(sim))
        return simErrorBadHandle;
    // Reads the state afresh on each call, so report logs the count as it stands after an update.
    auto triesLeft = [&] { return stateNumber(state_, stateKey::simTriesLeft).value_or(0); };
    auto report = [&](const char* result, platform::RadioResult code) {
        log_.append("sim.unlock", {{"result", result}, {"tries_left", triesLeft()}});
        return code;
    };
    // The radio and lock checks come before the PIN is looked at, so these refusals cost no try.
    if (!radioIsOn(state_))
        return report("no_radio", simErrorNoRadio);
    auto lock = state_.get(stateKey::simLock);
    if (lock == simBlocked)
        return report("blocked", simErrorBlocked);
    if (lock != simLocked)
        return report("not_locked", simErrorNotLocked);

    std::string offered = toUtf8(pin);
    bool right = pinMatches(state_.get(stateKey::simPinHash).value_or(""), offered);
    // Wipes the UTF-8 copy of the PIN made here; the caller's own text is not touched.
    sodium_memzero(offered.data(), offered.size());
    if (right) {
        // A right PIN restores the full number of tries.
        state_.set(stateKey::simTriesLeft, std::to_string(simTries));
        state_.set(stateKey::simLock, simUnlocked);
        return report("unlocked", 0);
    }
    // With one try left, a wrong PIN gives 0 and blocks the SIM. A missing count reads as 0,
    // becomes -1, is raised to 0 and blocks as well.
    auto left = triesLeft() - 1;
    if (left < 0)
        left = 0;
    state_.set(stateKey::simTriesLeft, std::to_string(left));
    if (left == 0)
        state_.set(stateKey::simLock, simBlocked);
    return report("wrong", simErrorWrongPin);
}

platform::RadioResult DeviceSim::simDeinitialize(platform::SimHandle sim) {
    // A handle that is unknown or already given back erases nothing and yields the bad-handle
    // result.
    return handles_.erase(sim) == 1 ? 0 : simErrorBadHandle;
}

}  // namespace cwx::device
