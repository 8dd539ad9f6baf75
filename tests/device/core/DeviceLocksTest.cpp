/*
 * Checks named locks that live in a folder and hold between objects, threads and processes.
 * acquire waits up to the given time and returns a hold, or null if it did not get the lock;
 * destroying the hold releases it. Askers that wait form a line, whose length waiting reports. The
 * tests cover refusal, names, the order of the line, giving up and a holder that dies.
 */
#include "device/core/DeviceLocks.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace cwx::device {
namespace {

using namespace std::chrono_literals;

class DeviceLocksTest : public ::testing::Test {
protected:
    test::TempFolder temp;
    DeviceLocks locks{temp.path() / "locks"};
};

TEST_F(DeviceLocksTest, AHeldLockIsRefusedUntilReleased) {
    auto first = locks.acquire(L"ModeSwitch", 0ms);
    ASSERT_NE(first, nullptr);
    auto started = std::chrono::steady_clock::now();
    // The lock is refused even to the object that already holds it, and only after the full wait.
    EXPECT_EQ(locks.acquire(L"ModeSwitch", 50ms), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 50ms);
    first.reset();
    EXPECT_NE(locks.acquire(L"ModeSwitch", 0ms), nullptr);
}

TEST_F(DeviceLocksTest, LocksOfOtherNamesAreIndependent) {
    auto first = locks.acquire(L"ModeSwitch", 0ms);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(locks.acquire(L"Watcher", 0ms), nullptr);
    // Names keep their case.
    EXPECT_NE(locks.acquire(L"modeswitch", 0ms), nullptr);
}

TEST_F(DeviceLocksTest, NamesStayInsideTheFolder) {
    auto odd = locks.acquire(L"../a/b c\u00e9", 0ms);
    ASSERT_NE(odd, nullptr);
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "a"));
    // Characters such as dots, slashes and spaces become percent codes of their UTF-8 bytes, so
    // the accented letter turns into %C3%A9. Used as it stands, the name would lead to the folder
    // "a" beside "locks".
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "locks" / "%2E%2E%2Fa%2Fb%20c%C3%A9.lock"));
    EXPECT_EQ(locks.acquire(L"", 0ms), nullptr);
    // 64 characters is the longest name accepted.
    EXPECT_EQ(locks.acquire(std::wstring(65, L'x'), 0ms), nullptr);
    EXPECT_NE(locks.acquire(std::wstring(64, L'x'), 0ms), nullptr);
}

// Askers that wait get the lock in the order they asked, whoever happens to find it free first.
TEST_F(DeviceLocksTest, WaitingAskersGetTheLockInTheOrderTheyAsked) {
    auto first = locks.acquire(L"ModeSwitch", 0ms);
    ASSERT_NE(first, nullptr);
    std::mutex guard;
    std::vector<int> order;
    auto asker = [&](int id) {
        return std::thread([&, id] {
            // Each asker has its own instance, so the line has to be kept in the shared folder and
            // not in one object's memory.
            DeviceLocks own(temp.path() / "locks");
            auto hold = own.acquire(L"ModeSwitch", 60s);
            std::lock_guard lock(guard);
            // Recorded while the lock is still held: hold is declared before the guard and so is
            // destroyed after it. The next asker cannot get in before this entry is made. A
            // timeout would show as a negative id.
            order.push_back(hold ? id : -id);
        });
    };
    auto waitForWaiting = [&](std::size_t count) {
        // Gives up after 6000 rounds of 10 ms, about a minute, so a broken line fails the test
        // instead of hanging it.
        for (int i = 0; i < 6000 && locks.waiting(L"ModeSwitch") < count; ++i)
            std::this_thread::sleep_for(10ms);
        return locks.waiting(L"ModeSwitch");
    };
    std::vector<std::thread> askers;
    for (int id = 1; id <= 3; ++id) {
        askers.push_back(asker(id));
        // The next asker starts only once this one is counted in the line; otherwise thread
        // scheduling would decide who asked first.
        ASSERT_EQ(waitForWaiting(static_cast<std::size_t>(id)), static_cast<std::size_t>(id));
    }
    first.reset();
    for (auto& thread : askers)
        thread.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(locks.waiting(L"ModeSwitch"), 0u);
}

TEST_F(DeviceLocksTest, AnAskerThatGivesUpLeavesTheLine) {
    auto first = locks.acquire(L"ModeSwitch", 0ms);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(locks.acquire(L"ModeSwitch", 30ms), nullptr);
    // A place left behind would hold up later askers, since the line is served in order.
    EXPECT_EQ(locks.waiting(L"ModeSwitch"), 0u);
    first.reset();
    EXPECT_NE(locks.acquire(L"ModeSwitch", 0ms), nullptr);
}

// The lock is the device's, not the process's: another process waits for it, and a holder
// that is killed leaves it free.
TEST_F(DeviceLocksTest, AKilledHolderInAnotherProcessReleasesTheLock) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DeviceLocks own(temp.path() / "locks");
        auto hold = own.acquire(L"ModeSwitch", 0ms);
        char done = hold ? 1 : 0;
        // Written only after the attempt to lock, so the parent's read blocks until the outcome is
        // known. The child then sleeps with the lock in hand.
        [[maybe_unused]] auto told = ::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(done, 1);
    EXPECT_EQ(locks.acquire(L"ModeSwitch", 20ms), nullptr);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL runs no destructors, so the lock has to come free without the child's hold being
    // destroyed.
    EXPECT_NE(locks.acquire(L"ModeSwitch", 10s), nullptr);
}

}  // namespace
}  // namespace cwx::device
