/*
 * Encrypts and authenticates bytes with libsodium's secret box under one key per device. protect
 * and unprotect both go through loadKey, which reads the key file, or makes it and reads it back,
 * and then keeps the key in memory until the destructor wipes it. A failure to get the key or to
 * process the box gives nullopt.
 */
#include "device/core/DeviceProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cwx::device {

namespace {

static_assert(crypto_secretbox_KEYBYTES == 32);

bool readKey(const std::filesystem::path& file, std::array<std::uint8_t, 32>& key) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(key.size()) &&
              ::read(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
    ::close(fd);
    return ok;
}

// Writes a fresh key beside the final name, then links it into place: link() never replaces
// an existing file, so when two processes race, both end up with the winner's key.
bool createKey(const std::filesystem::path& file) {
    std::array<std::uint8_t, 32> fresh{};
    crypto_secretbox_keygen(fresh.data());
    std::string temporary = file.string() + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size());
    ok = ::close(fd) == 0 && ok;
    sodium_memzero(fresh.data(), fresh.size());
    // EEXIST means another process was first; that counts as success because loadKey then reads
    // the file that is there.
    if (ok && ::link(temporary.c_str(), file.c_str()) != 0 && errno != EEXIST)
        ok = false;
    ::unlink(temporary.c_str());
    return ok;
}

}  // namespace

DeviceProtection::DeviceProtection(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

DeviceProtection::~DeviceProtection() { sodium_memzero(key_.data(), key_.size()); }

bool DeviceProtection::loadKey() {
    if (keyLoaded_)
        return true;
    if (sodium_init() < 0)
        return false;
    // The key is read from the file even after createKey, as the file may hold another process's
    // key. An existing file that is not a regular file of 32 bytes makes this fail: createKey does
    // not replace it, and the second read refuses it again.
    keyLoaded_ = readKey(keyFile_, key_) || (createKey(keyFile_) && readKey(keyFile_, key_));
    return keyLoaded_;
}

std::optional<std::vector<std::uint8_t>> DeviceProtection::protect(std::span<const std::uint8_t> clear) {
    if (!loadKey())
        return std::nullopt;
    // Ten clear bytes become 50: a 24-byte nonce, a 16-byte authentication tag and ten encrypted
    // bytes.
    std::vector<std::uint8_t> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES, clear.data(), clear.size(), out.data(),
                              key_.data()) != 0)
        return std::nullopt;
    return out;
}

std::optional<std::vector<std::uint8_t>> DeviceProtection::unprotect(std::span<const std::uint8_t> protectedBytes) {
    constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // The size is tested first, so an input under 40 bytes is refused without a key being loaded
    // or made.
    if (protectedBytes.size() < overhead || !loadKey())
        return std::nullopt;
    std::vector<std::uint8_t> clear(protectedBytes.size() - overhead);
    if (crypto_secretbox_open_easy(clear.data(), protectedBytes.data() + crypto_secretbox_NONCEBYTES,
                                   protectedBytes.size() - crypto_secretbox_NONCEBYTES, protectedBytes.data(),
                                   key_.data()) != 0)
        return std::nullopt;
    return clear;
}

}  // namespace cwx::device
