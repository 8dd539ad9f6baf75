/*
 * Exercises the message loop with real timers, pipes, files and child processes. Posted messages,
 * timers, watched files and event sources all reach their callbacks from inside run() or
 * dispatchPending(), on the test's own thread. Most tests set up a window or callback, start
 * run(), and rely on some callback calling postQuitMessage, whose number run() returns. Without
 * that call run() keeps waiting, so tests that expect silence add a timer to end it. The last
 * tests also measure that waiting costs neither wake-ups nor processor time.
 */
#include "device/station/DeviceMessageLoop.h"

#include <sys/resource.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "StationTestSupport.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::WParam;

// All three lie above WM_USER, so a range ending at WM_USER - 1 leaves them out, and they are
// consecutive, so kSecond to kThird is a range of its own.
constexpr std::uint32_t kFirst = platform::WM_USER + 1;
constexpr std::uint32_t kSecond = platform::WM_USER + 2;
constexpr std::uint32_t kThird = platform::WM_USER + 3;

// Comparable as a whole, so a test can check content, number and order of the messages against one
// expected list.
struct Received {
    std::uint32_t message;
    WParam wParam;
    LParam lParam;
    friend bool operator==(const Received&, const Received&) = default;
};

class MessageLoopTest : public StationTest {
protected:
    // A window of this process that records what it gets and hands it to `react`.
    Hwnd recordingWindow(std::function<void(const Received&)> react = {}) {
        // react is copied into the window procedure, which outlives this call. The message is
        // recorded before react runs. The reference passed on points into received, so a react
        // that runs a nested loop must not use it afterwards: further messages may have moved the
        // vector's storage.
        return station->createWindow(L"Record", L"Record", 0, [this, react](Hwnd, std::uint32_t m, WParam w, LParam l) {
            received.push_back({m, w, l});
            if (react)
                react(received.back());
            return LResult{0};
        });
    }
    std::vector<Received> received;
};

TEST_F(MessageLoopTest, ThreadTimerCallsItsCallbackUntilKilled) {
    int calls = 0;
    // Window 0 makes it a timer of the thread, and id 0 asks the loop to choose an id. The
    // callback is told that id and uses it to kill its own timer.
    std::uintptr_t id = loop->setTimer(0, 0, 10, [&](Hwnd window, std::uint32_t message, std::uintptr_t timer, std::uint32_t) {
        EXPECT_EQ(window, 0u);
        EXPECT_EQ(message, platform::WM_TIMER);
        if (++calls == 3) {
            EXPECT_TRUE(loop->killTimer(0, timer));
            loop->postQuitMessage(4);
        }
    });
    ASSERT_NE(id, 0u);
    EXPECT_EQ(loop->run(), 4);
    EXPECT_EQ(calls, 3);
    // The timer was already killed from its callback, so there is nothing left to kill.
    EXPECT_FALSE(loop->killTimer(0, id));
}

TEST_F(MessageLoopTest, ThreadTimerWithAnIdKeepsItAndSettingItAgainRestartsIt) {
    bool oldCallback = false;
    auto old = [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) { oldCallback = true; };
    EXPECT_EQ(loop->setTimer(0, 12, 60000, old), 12u);
    std::uintptr_t firedId = 0;
    // The same id replaces both callback and period. If the old 60000 ms were kept, run() would
    // wait a minute; with the new 10 ms it ends almost at once.
    EXPECT_EQ(loop->setTimer(0, 12, 10, [&](Hwnd, std::uint32_t, std::uintptr_t id, std::uint32_t) {
        firedId = id;
        loop->postQuitMessage(0);
    }), 12u);
    EXPECT_EQ(loop->run(), 0);
    EXPECT_EQ(firedId, 12u);
    EXPECT_FALSE(oldCallback);
    EXPECT_EQ(loop->setTimer(0, 0, 10, {}), 0u) << "a thread timer needs a callback";
}

TEST_F(MessageLoopTest, WindowTimerDeliversWmTimerAndStopsWhenKilled) {
    // The handle is captured by reference because it is known only when recordingWindow returns.
    // It is read later, when run() delivers the timer message.
    Hwnd window = recordingWindow([&](const Received& r) {
        if (r.message == platform::WM_TIMER)
            loop->killTimer(window, r.wParam);
    });
    ASSERT_EQ(loop->setTimer(window, 33, 10, {}), 33u);
    // Ends the run after the killed timer would have fired several more times.
    loop->setTimer(0, 0, 80, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) { loop->postQuitMessage(0); });
    loop->run();
    // The timer's id travels in wParam. At 10 ms a timer still alive would have added about seven
    // more entries before the 80 ms were up.
    EXPECT_EQ(received, (std::vector<Received>{{platform::WM_TIMER, 33, 0}}));
    EXPECT_EQ(loop->setTimer(987654321, 1, 10, {}), 0u) << "not a window of this process";
}

TEST_F(MessageLoopTest, TimerOfADestroyedWindowStops) {
    Hwnd window = recordingWindow();
    loop->setTimer(window, 1, 10, {});
    station->destroyWindow(window);
    loop->setTimer(0, 0, 60, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) { loop->postQuitMessage(0); });
    loop->run();
    // The timer was set before the window was destroyed, yet only the destroy message arrives, and
    // killing the timer afterwards finds nothing.
    EXPECT_EQ(received, (std::vector<Received>{{platform::WM_DESTROY, 0, 0}}));
    EXPECT_FALSE(loop->killTimer(window, 1));
}

TEST_F(MessageLoopTest, PostedMessagesArriveInOrderAfterPostReturns) {
    Hwnd window = recordingWindow([&](const Received& r) {
        if (r.message == kThird)
            loop->postQuitMessage(0);
    });
    EXPECT_TRUE(station->postMessage(window, kFirst, 1, 10));
    EXPECT_TRUE(station->postMessage(window, kSecond, 2, 20));
    EXPECT_TRUE(station->postMessage(window, kThird, 3, 30));
    // Posting only queues: the window procedure does not run until the loop does.
    EXPECT_TRUE(received.empty());
    loop->run();
    EXPECT_EQ(received, (std::vector<Received>{{kFirst, 1, 10}, {kSecond, 2, 20}, {kThird, 3, 30}}));
}

TEST_F(MessageLoopTest, PostsFromAnotherProcessAreDispatchedByTheLoop) {
    Hwnd window = recordingWindow([&](const Received& r) {
        if (r.message == kSecond)
            loop->postQuitMessage(0);
    });
    // The handle is copied into the child and names the same window there. The child reports 1
    // only if both posts were accepted.
    ChildProcess child(state.root, [window](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        r.report(s.postMessage(window, kFirst, 7, -1) && s.postMessage(window, kSecond, 8, -2));
    });
    EXPECT_EQ(child.next(), 1u);
    loop->run();
    // The negative values check that lParam keeps its sign on the way between processes.
    EXPECT_EQ(received, (std::vector<Received>{{kFirst, 7, -1}, {kSecond, 8, -2}}));
}

TEST_F(MessageLoopTest, DispatchPendingHandlesOnlyTheRangeAndNeverWaits) {
    Hwnd window = recordingWindow();
    station->postMessage(window, kFirst, 0, 1);
    station->postMessage(window, platform::WM_COMMAND, 0, 2);
    station->postMessage(window, kThird, 0, 3);
    station->postMessage(window, platform::WM_CLOSE, 0, 4);

    // WM_COMMAND and WM_CLOSE lie below WM_USER. The two private messages between them are passed
    // over and stay queued.
    loop->dispatchPending(0, platform::WM_USER - 1);
    EXPECT_EQ(received, (std::vector<Received>{{platform::WM_COMMAND, 0, 2}, {platform::WM_CLOSE, 0, 4}}));
    received.clear();
    // Both ends of the range count, so kThird is taken while kFirst still waits.
    loop->dispatchPending(kSecond, kThird);
    EXPECT_EQ(received, (std::vector<Received>{{kThird, 0, 3}}));
    received.clear();
    // Nothing in the range is left, so the call has to return without waiting for a message;
    // kFirst is still pending after three pumps.
    loop->dispatchPending(kSecond, kThird);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(station->hasPending(kFirst, kFirst));
}

// A thread that pumps only some messages (waiting for the Bluetooth stack, say) still answers
// every message another process sends it; only posted messages wait for their range.
TEST_F(MessageLoopTest, DispatchPendingAnswersSentMessagesOfAnyNumberAndKeepsOtherPosts) {
    Hwnd window = station->createWindow(L"C", L"Target", 0, [this](Hwnd, std::uint32_t m, WParam w, LParam l) {
        received.push_back({m, w, l});
        // The reply is computed from lParam, so the sender's 2 + 40 = 42 can only have come from
        // this procedure.
        return LResult{l + 40};
    });
    ChildProcess child(state.root, [window](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        // The post travels on the same connection, so it is queued before the send arrives.
        r.report(s.postMessage(window, kFirst, 0, 1) ? 1 : 0);
        // The child is blocked here until the parent's loop answers, so its second report arrives
        // only after a pump has handled the message.
        r.report(static_cast<std::uint64_t>(s.sendMessage(window, kSecond, 0, 2)));
    });
    ASSERT_EQ(child.next(), 1u);
    std::optional<std::uint64_t> answer;
    // Pumping and waiting alternate because the send may arrive after any one pump. 500 rounds of
    // 10 ms give up after about 5 seconds instead of hanging.
    for (int i = 0; i < 500 && !answer; ++i) {
        loop->dispatchPending(0, platform::WM_USER - 1);
        answer = child.next(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(answer, 42u) << "the sender was not answered";
    // The post was queued first, but it is outside the pumped range, so only the sent message has
    // reached the window.
    EXPECT_EQ(received, (std::vector<Received>{{kSecond, 0, 2}}));
    EXPECT_TRUE(station->hasPending(kFirst, kFirst));
    EXPECT_FALSE(station->hasPending(0, platform::WM_USER - 1)) << "the out-of-range post counts as pending";

    loop->dispatchPending(kFirst, kFirst);
    EXPECT_EQ(received, (std::vector<Received>{{kSecond, 0, 2}, {kFirst, 0, 1}}));
}

TEST_F(MessageLoopTest, NestedRunEndsFirstAndTheOuterGoesOn) {
    std::vector<std::string> steps;
    // Declared before it is assigned so that the callback can refer to it when it posts further
    // messages.
    Hwnd window = 0;
    window = recordingWindow([&](const Received& r) {
        if (r.message == kFirst) {
            station->postMessage(window, kSecond, 0, 0);
            // The inner run takes kSecond, whose handler quits with 7, and that quit is used up
            // here. Only then is kThird posted, for the outer run to end with 9. If the quit were
            // passed on, the outer run would end with 7 and never see kThird.
            steps.push_back("inner " + std::to_string(loop->run()));
            station->postMessage(window, kThird, 0, 0);
        } else if (r.message == kSecond) {
            loop->postQuitMessage(7);
        } else if (r.message == kThird) {
            loop->postQuitMessage(9);
        }
    });
    station->postMessage(window, kFirst, 0, 0);
    steps.push_back("outer " + std::to_string(loop->run()));
    EXPECT_EQ(steps, (std::vector<std::string>{"inner 7", "outer 9"}));
}

TEST_F(MessageLoopTest, QuitPostedBeforeRunEndsItAtOnce) {
    // The quit is remembered until a loop takes it, so run() returns 3 without any other event.
    loop->postQuitMessage(3);
    EXPECT_EQ(loop->run(), 3);
}

TEST_F(MessageLoopTest, EventSourceCallsBackWhenReadyUntilRemoved) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    int calls = 0;
    device::DeviceMessageLoop::SourceId id = 0;
    // id is captured by reference, since its value is there only once addSource has returned; the
    // callback reads it later, from run().
    id = loop->addSource(pipeFds[0], POLLIN, [&](short revents) {
        EXPECT_TRUE(revents & POLLIN);
        char byte;
        // Just one of the two bytes is read, so the pipe is still readable afterwards and the
        // source has to call back a second time.
        EXPECT_EQ(::read(pipeFds[0], &byte, 1), 1);
        if (++calls == 2) {
            loop->removeSource(id);
            loop->postQuitMessage(0);
        }
    });
    ASSERT_NE(id, 0u);
    ASSERT_EQ(::write(pipeFds[1], "ab", 2), 2);
    loop->run();
    EXPECT_EQ(calls, 2);
    // The pipe is readable again and nobody reads it. With the source removed, only the timer may
    // end this run.
    ASSERT_EQ(::write(pipeFds[1], "c", 1), 1);
    loop->setTimer(0, 0, 30, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) { loop->postQuitMessage(0); });
    loop->run();
    EXPECT_EQ(calls, 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST_F(MessageLoopTest, FileWatchSeesAFileReplacedByARename) {
    auto folder = state.root / "calendar";
    std::filesystem::create_directory(folder);
    int watched = 0;
    int other = 0;
    // The watch is set before the file exists; only the folder has to be there.
    ASSERT_NE(loop->watchFile(folder / "appointments.ics", [&] {
        ++watched;
        loop->postQuitMessage(0);
    }), 0u);
    ASSERT_NE(loop->watchFile(folder / "other.ics", [&] { ++other; }), 0u);
    {
        std::ofstream(folder / "appointments.ics.tmp") << "BEGIN:VCALENDAR\n";
    }
    // The new content arrives under another name and only the rename touches the watched one, so a
    // watch that looked for writes alone would miss it.
    std::filesystem::rename(folder / "appointments.ics.tmp", folder / "appointments.ics");
    loop->run();
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(other, 0);
}

TEST_F(MessageLoopTest, FileWatchSeesAFileWrittenInPlaceAgainAfterARename) {
    auto file = state.root / "appointments.ics";
    std::ofstream(file) << "first";
    int calls = 0;
    ASSERT_NE(loop->watchFile(file, [&] {
        ++calls;
        loop->postQuitMessage(0);
    }), 0u);
    // The temporary stream closes at the end of the statement, so the write has reached the file
    // before the loop runs.
    std::ofstream(file, std::ios::app) << " written in place";
    loop->run();
    EXPECT_EQ(calls, 1);
    // Replaced by a rename: the new file's own writes are followed from then on.
    std::ofstream(state.root / "appointments.ics.tmp") << "second";
    // The name now belongs to a different file. If the watch stayed with the old one, the next
    // write would go unseen and the last run() would never end.
    std::filesystem::rename(state.root / "appointments.ics.tmp", file);
    loop->run();
    EXPECT_EQ(calls, 2);
    std::ofstream(file, std::ios::app) << " and in place again";
    loop->run();
    EXPECT_EQ(calls, 3);
}

// The device's state folder holds the watched calendar beside the log and the databases, which
// every start writes: their writes must not wake a waiting loop.
TEST_F(MessageLoopTest, WritesToOtherFilesOfTheFolderDoNotWakeTheLoop) {
    // Created before the watch, so that the thread below only appends to a file that is already
    // there.
    auto other = state.root / "log.jsonl";
    std::ofstream(other) << "";
    int calls = 0;
    ASSERT_NE(loop->watchFile(state.root / "calendar.ics", [&] { ++calls; }), 0u);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // 40 writes 5 ms apart take a little over 200 ms, which fits into the 300 ms that the loop
        // waits.
        for (int i = 0; i < 40 && !done; ++i) {
            std::ofstream(other, std::ios::app) << "a line\n";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // RUSAGE_THREAD counts this thread alone, so the writer's own sleeps do not appear in the
    // figures.
    rusage before{};
    ::getrusage(RUSAGE_THREAD, &before);
    loop->setTimer(0, 0, 300, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) { loop->postQuitMessage(0); });
    loop->run();
    rusage after{};
    ::getrusage(RUSAGE_THREAD, &after);
    done = true;
    // The thread uses locals of this test by reference and has to be finished before they go.
    writer.join();
    EXPECT_EQ(calls, 0);
    // The timer wakes the loop once; 40 writes that woke it would show as as many waits.
    EXPECT_LT(after.ru_nvcsw - before.ru_nvcsw, 10) << "times the loop was woken while other files were written";
}

TEST_F(MessageLoopTest, UnwatchedFileNoLongerCallsBack) {
    int calls = 0;
    auto id = loop->watchFile(state.root / "a.txt", [&] { ++calls; });
    // The second watch ends the run. a.txt is written first, so a watch still in force on it would
    // have had its event before the one for b.txt.
    auto keep = loop->watchFile(state.root / "b.txt", [&] { loop->postQuitMessage(0); });
    ASSERT_TRUE(id && keep);
    loop->unwatchFile(id);
    std::ofstream(state.root / "a.txt") << "x";
    std::ofstream(state.root / "b.txt") << "y";
    loop->run();
    EXPECT_EQ(calls, 0);
    // A file may be missing when it is watched, but its folder may not: then the result is 0.
    EXPECT_EQ(loop->watchFile(state.root / "missing" / "c.txt", [] {}), 0u);
}

TEST_F(MessageLoopTest, AnIdleLoopSleeps) {
    // RUSAGE_SELF covers the whole process, so a helper thread that kept spinning would be noticed
    // too.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    loop->setTimer(0, 0, 300, [&](Hwnd, std::uint32_t, std::uintptr_t, std::uint32_t) { loop->postQuitMessage(0); });
    loop->run();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    auto micros = [](const timeval& t) { return t.tv_sec * 1000000L + t.tv_usec; };
    long used = micros(after.ru_utime) + micros(after.ru_stime) - micros(before.ru_utime) - micros(before.ru_stime);
    // User and system time are added up in microseconds. A loop that polled without sleeping would
    // use close to 300000 in the 300 ms; the limit is a third of that.
    EXPECT_LT(used, 100000) << "CPU time used while waiting 300 ms for a timer";
}

}  // namespace
}  // namespace cwx::test
