/*
 * Checks how call events are packed into bytes and carried between processes through FIFOs in one
 * folder. The plain test encodes a list, damages the bytes and decodes them; the fixture opens a
 * listener on the message loop, broadcasts into its folder and then runs the loop until the events
 * arrive in a vector. A broadcast returns the number of listeners it reached, which the tests
 * compare with the processes still listening.
 */
#include "device/phone/CallEvents.h"

#include <sys/stat.h>

#include <fstream>

#include "StationTestSupport.h"
#include "platform/Telephony.h"

namespace cwx::test {
namespace {

using device::CallEvent;
using device::CallEventListener;
namespace fs = std::filesystem;

// A new call 7, then its offering state. The first record carries the call number twice, as its
// second and fourth value; the second record carries it once.
const std::vector<CallEvent> kIncoming = {
    {platform::LINE_APPNEWCALL, 7, 0, 7, platform::LINECALLPRIVILEGE_MONITOR},
    {platform::LINE_CALLSTATE, 7, platform::LINECALLSTATE_OFFERING, 0, platform::LINECALLPRIVILEGE_MONITOR},
};

TEST(CallRecordTest, EventsSurviveTheWireAndAnythingElseIsRefused) {
    auto bytes = device::encodeCallEvents(kIncoming);
    ASSERT_EQ(bytes.size(), 2 * device::kCallRecordSize);
    EXPECT_EQ(device::decodeCallEvents(bytes), kIncoming);

    struct Case {
        std::string name;
        std::function<void(std::vector<std::byte>&)> spoil;
    };
    // Each case breaks one thing in a two-record buffer. The third flips a bit in the first byte
    // of the second record: the first record is still good, yet the whole buffer must be refused,
    // not decoded in part.
    const std::vector<Case> cases = {
        {"a byte short", [](auto& b) { b.pop_back(); }},
        {"a byte more", [](auto& b) { b.push_back(std::byte{0}); }},
        {"bad magic in the second record", [](auto& b) { b[device::kCallRecordSize] ^= std::byte{1}; }},
    };
    for (const auto& c : cases) {
        auto spoilt = bytes;
        c.spoil(spoilt);
        EXPECT_FALSE(device::decodeCallEvents(spoilt)) << c.name;
    }
    // No bytes means no events, which is a success and not the refusal a broken buffer gets.
    EXPECT_EQ(device::decodeCallEvents({}), std::vector<CallEvent>{});
}

class CallEventsTest : public StationTest {
protected:
    fs::path folder() const { return state.root / "calls"; }
    std::unique_ptr<CallEventListener> listen() {
        return CallEventListener::open(folder(), *loop, [this](const CallEvent& event) { received.push_back(event); });
    }
    std::vector<CallEvent> received;
};

TEST_F(CallEventsTest, ABroadcastReachesTheListenerInsideItsLoopInOrder) {
    auto listener = listen();
    ASSERT_TRUE(listener);
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    // The FIFO is named after the id of the listening process; the next test finds its child's
    // FIFO by the same rule.
    const fs::path fifo = folder() / (std::to_string(::getpid()) + ".fifo");
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_EQ(device::broadcastCallEvents(folder(), kIncoming), 1);
    EXPECT_TRUE(received.empty()) << "nothing arrives outside the loop";
    const std::vector<CallEvent> hangup = {{platform::LINE_CALLSTATE, 7, platform::LINECALLSTATE_DISCONNECTED, 0, 0}};
    EXPECT_EQ(device::broadcastCallEvents(folder(), hangup), 1);
    ASSERT_TRUE(runUntil([&] { return received.size() == 3; }));
    EXPECT_EQ(received, (std::vector<CallEvent>{kIncoming[0], kIncoming[1], hangup[0]}));

    listener.reset();
    EXPECT_FALSE(fs::exists(fifo)) << "the listener removes its FIFO";
    EXPECT_EQ(device::broadcastCallEvents(folder(), hangup), 0);
}

TEST_F(CallEventsTest, EveryLiveProcessIsReachedAndEndedOnesAreForgotten) {
    auto listener = listen();
    ASSERT_TRUE(listener);
    const fs::path calls = folder();
    ChildProcess child(state.root, [calls](device::DeviceWindowStation&, device::DeviceMessageLoop& loop,
                                           const Reporter& reporter) {
        // Static so that the listener outlives this lambda; a local one would be destroyed on
        // return and take its FIFO with it.
        static std::unique_ptr<CallEventListener> held;
        held = CallEventListener::open(calls, loop, [reporter](const CallEvent& event) { reporter.report(event.message); });
        reporter.report(held ? 1 : 0);
    });
    ASSERT_EQ(child.next(), 1u);
    // What a foreign or broken entry of the folder looks like: neither is written to.
    std::ofstream(calls / "12.fifo") << "not a FIFO";
    ASSERT_EQ(::mkfifo((calls / "13.making").c_str(), 0600), 0);

    // Two, for this process and the child; the regular file and the FIFO with another ending are
    // not counted.
    EXPECT_EQ(device::broadcastCallEvents(calls, kIncoming), 2);
    EXPECT_EQ(child.next(), platform::LINE_APPNEWCALL);
    EXPECT_EQ(child.next(), platform::LINE_CALLSTATE);
    ASSERT_TRUE(runUntil([&] { return received.size() == 2; }));

    const fs::path childFifo = calls / (std::to_string(child.pid()) + ".fifo");
    ASSERT_TRUE(fs::exists(childFifo));
    child.kill();  // ends without removing its FIFO
    // The killed child's FIFO is still there but has no reader, so the broadcast deletes it and
    // counts this process alone.
    EXPECT_EQ(device::broadcastCallEvents(calls, kIncoming), 1);
    EXPECT_FALSE(fs::exists(childFifo));
    EXPECT_TRUE(fs::exists(calls / "12.fifo"));
}

}  // namespace
}  // namespace cwx::test
