/*
 * Checks sealing of small secrets with a key kept in a file. protect gives a sealed block and
 * unprotect gives the secret back, or no value when the block was altered or sealed under another
 * key. Objects built on the same key file can open each other's blocks.
 */
#include "device/core/DeviceProtection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempFolder.h"

namespace cwx::device {
namespace {

// The view of a literal leaves out its closing zero byte.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

class DeviceProtectionTest : public ::testing::Test {
protected:
    std::filesystem::path keyFile() const { return temp.path() / "protection.key"; }
    test::TempFolder temp;
};

TEST_F(DeviceProtectionTest, RoundTripsAndHidesTheSecret) {
    DeviceProtection protection(keyFile());
    auto sealed = protection.protect(bytes("1234"));
    ASSERT_TRUE(sealed);
    EXPECT_EQ(std::search(sealed->begin(), sealed->end(), std::begin("1234"), std::begin("1234") + 4), sealed->end());
    EXPECT_EQ(protection.unprotect(*sealed), bytes("1234"));
    EXPECT_NE(protection.protect(bytes("1234")), sealed) << "a fresh nonce every time";
    // An empty secret comes back as an empty vector, which is distinct from the missing value that
    // means failure.
    EXPECT_EQ(protection.unprotect(*protection.protect({})), std::vector<std::uint8_t>());
}

TEST_F(DeviceProtectionTest, AnyChangedByteFails) {
    DeviceProtection protection(keyFile());
    auto sealed = protection.protect(bytes("0000"));
    ASSERT_TRUE(sealed);
    for (std::size_t i = 0; i < sealed->size(); ++i) {
        // A fresh copy in each round, so exactly one bit differs from the sealed block.
        auto tampered = *sealed;
        tampered[i] ^= 0x01;
        EXPECT_FALSE(protection.unprotect(tampered)) << "byte " << i;
    }
    EXPECT_FALSE(protection.unprotect(std::vector<std::uint8_t>(sealed->begin(), sealed->end() - 1)));
    EXPECT_FALSE(protection.unprotect({}));
}

TEST_F(DeviceProtectionTest, KeyIsPrivateAndSharedByTheDevice) {
    // This object is gone after the statement, so the later one can only get the key from the
    // file.
    auto sealed = DeviceProtection(keyFile()).protect(bytes("4321"));
    ASSERT_TRUE(sealed);
    struct stat info {};
    ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    EXPECT_EQ(DeviceProtection(keyFile()).unprotect(*sealed), bytes("4321")) << "another process, same key";
    test::TempFolder otherDevice;
    EXPECT_FALSE(DeviceProtection(otherDevice.path() / "protection.key").unprotect(*sealed)) << "another device";
}

}  // namespace
}  // namespace cwx::device
