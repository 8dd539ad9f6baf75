/*
 * Runs the window station across real processes: the test's own station and those of its children
 * share one window table under the same root and reach each other through Unix sockets. The tests
 * follow windows from creation through enumeration, search and tree walks to the death of their
 * owner, and messages through direct, nested, late and unanswered sends. Raw sockets stand in for
 * peers that ask for too much or break the protocol. The last tests take the parts below the
 * station alone: peer credentials, process identity and liveness.
 */
#include "device/station/DeviceWindowStation.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include "StationTestSupport.h"
#include "device/station/PeerCheck.h"
#include "device/station/ProcessIdentity.h"
#include "device/station/ProcessLiveness.h"
#include "device/station/TopLevelWindows.h"
#include "device/station/WindowTable.h"

namespace cwx::test {
namespace {

using platform::GetWindowCommand;
using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::WParam;

// Test messages numbered from WM_USER up, so they cannot be mistaken for system messages such as
// WM_CLOSE, which the answering child handles too.
constexpr std::uint32_t kAsk = platform::WM_USER + 10;
constexpr std::uint32_t kAnswer = platform::WM_USER + 11;
constexpr std::uint32_t kHang = platform::WM_USER + 12;
constexpr std::uint32_t kPosted = platform::WM_USER + 13;

// An empty procedure, for windows whose handling of messages does not matter to the test.
platform::WindowProc noProc() { return {}; }

bool contains(const std::vector<Hwnd>& windows, Hwnd window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

using WindowStationTest = StationTest;

TEST_F(WindowStationTest, EnumeratesTopLevelWindowsNewestOrForegroundedFirst) {
    Hwnd a = station->createWindow(L"ClassA", L"First", 0, noProc());
    Hwnd b = station->createWindow(L"ClassB", L"Second", 0, noProc());
    // Naming the desktop window as parent is the same as passing 0: the window is listed among the
    // top-level ones.
    Hwnd c = station->createWindow(L"ClassC", L"Third", station->desktopWindow(), noProc());
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(station->enumWindows(), (std::vector<Hwnd>{c, b, a}));
    EXPECT_TRUE(station->setForegroundWindow(a));
    // Only the window brought forward moves; the others keep their order, so c, b, a becomes a, c,
    // b.
    EXPECT_EQ(station->enumWindows(), (std::vector<Hwnd>{a, c, b}));
    // Child gives the topmost window, and Next goes down from there until 0 marks the end. The
    // desktop itself has no sibling.
    EXPECT_EQ(station->getWindow(station->desktopWindow(), GetWindowCommand::Child), a);
    EXPECT_EQ(station->getWindow(a, GetWindowCommand::Next), c);
    EXPECT_EQ(station->getWindow(b, GetWindowCommand::Next), 0u);
    EXPECT_EQ(station->getWindow(station->desktopWindow(), GetWindowCommand::Next), 0u);
}

TEST_F(WindowStationTest, OfProcessesCreatingATitleAtOnceOnlyOneGetsIt) {
    constexpr int kProcesses = 8;
    // A pipe used as a starting gate: nobody writes to it, and the children wait for its end.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < kProcesses; ++i) {
        children.push_back(std::make_unique<ChildProcess>(
            state.root, [&](device::DeviceWindowStation& own, device::DeviceMessageLoop&, const Reporter& reporter) {
                ::close(gate[1]);
                char byte;
                // The read returns only once every copy of the write end is closed, the parent's
                // included. That is why each child closes its own copy first; one left open would
                // hold them all back.
                [[maybe_unused]] auto opened = ::read(gate[0], &byte, 1);  // all start together
                // Reports 0 when another process already has the title.
                reporter.report(own.createWindowUnlessTitled(L"Dialog", L"CWXWnd", noProc()));
            }));
    }
    ::close(gate[1]);
    ::close(gate[0]);
    std::vector<Hwnd> made;
    for (auto& child : children) {
        auto window = child->next(std::chrono::seconds(20));
        // Checks only that a report came. A 0 in it is a proper answer, from a process that did
        // not get the title.
        ASSERT_TRUE(window);
        if (*window != 0)
            made.push_back(*window);
    }
    ASSERT_EQ(made.size(), 1u);
    // The winner is still running, so this process is refused the title as well.
    EXPECT_EQ(station->createWindowUnlessTitled(L"Dialog", L"CWXWnd", noProc()), 0u);
    // The window of a process that has ended does not hold the title.
    for (auto& child : children)
        child->kill();
    // Nobody destroyed the winner's window; the title is free because its owner no longer lives.
    Hwnd mine = station->createWindowUnlessTitled(L"Dialog", L"CWXWnd", noProc());
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(station->enumWindows(), std::vector<Hwnd>{mine});
}

TEST_F(WindowStationTest, ReadsTextAndClassAndFindsExactly) {
    Hwnd tray = station->createWindow(L"TrayClass", L"CWXTray", 0, noProc());
    // Differs from the first title only in case, so the search below must tell the two apart.
    Hwnd other = station->createWindow(L"Other", L"cwxtray", 0, noProc());
    EXPECT_EQ(station->getWindowText(tray), L"CWXTray");
    EXPECT_EQ(station->getClassName(tray), L"TrayClass");
    EXPECT_EQ(station->findWindow(std::nullopt, L"CWXTray"), tray);
    EXPECT_EQ(station->findWindow(L"Other", std::nullopt), other);
    // Class and title must match on the same window. Both exist here, but on different ones.
    EXPECT_EQ(station->findWindow(L"Other", L"CWXTray"), 0u);
    EXPECT_EQ(station->findWindow(std::nullopt, L"CWXTray "), 0u);
    // Characters outside ASCII must come back from the table unchanged.
    EXPECT_TRUE(station->setWindowText(tray, L"Bluetooth Console \u00e9\u4e2d"));
    EXPECT_EQ(station->getWindowText(tray), L"Bluetooth Console \u00e9\u4e2d");
    // Neither the null handle nor one that was never given out is an error: both read as empty
    // text.
    EXPECT_EQ(station->getWindowText(0), L"");
    EXPECT_EQ(station->getWindowText(987654321), L"");
}

TEST_F(WindowStationTest, WalksChildrenAndDestroysWholeTrees) {
    Hwnd today = station->createWindow(L"DesktopExplorerWindow", L"Today", 0, noProc());
    Hwnd first = station->createWindow(L"Item", L"one", today, noProc());
    Hwnd second = station->createWindow(L"Item", L"two", today, noProc());
    Hwnd deep = station->createWindow(L"Item", L"deep", first, noProc());
    // Children are ordered like top-level windows, the newest on top, so the walk starts at the
    // second item.
    EXPECT_EQ(station->getWindow(today, GetWindowCommand::Child), second);
    EXPECT_EQ(station->getWindow(second, GetWindowCommand::Next), first);
    EXPECT_EQ(station->getWindow(first, GetWindowCommand::Child), deep);
    EXPECT_EQ(station->enumWindows(), std::vector<Hwnd>{today});
    // A parent that does not exist makes the creation fail with 0, and the window does not become
    // top-level instead.
    EXPECT_EQ(station->createWindow(L"Item", L"orphan", 987654321, noProc()), 0u);

    station->destroyWindow(today);
    // The grandchild must go too, not only the direct children. Sending to a handle that is gone
    // quietly gives 0.
    for (Hwnd gone : {today, first, second, deep}) {
        EXPECT_EQ(station->getWindowText(gone), L"");
        EXPECT_EQ(station->sendMessage(gone, kAsk, 0, 0), 0);
    }
    EXPECT_TRUE(station->enumWindows().empty());
    Hwnd later = station->createWindow(L"Item", L"later", 0, noProc());
    // The deepest item had the highest handle so far. A handle kept after its window is gone can
    // therefore not come to mean a new window.
    EXPECT_GT(later, deep) << "handles are never reused";
}

TEST_F(WindowStationTest, SendsToOwnWindowDirectly) {
    Hwnd window = station->createWindow(L"C", L"Self", 0, [](Hwnd, std::uint32_t m, WParam w, LParam l) {
        return static_cast<LResult>(m + w) * l;
    });
    // (100 + 5) * 3 = 315, so the message, wParam and lParam all reach the procedure, and its
    // result comes back.
    EXPECT_EQ(station->sendMessage(window, 100, 5, 3), 315);
}

// A child whose window answers kAsk with lParam * 2 + wParam, and on kAnswer asks back the
// window named in wParam before answering.
ChildProcess::SetUp answeringChild(const wchar_t* title) {
    return [title](device::DeviceWindowStation& s, device::DeviceMessageLoop& loop, const Reporter& r) {
        // The station and the loop are captured by reference and must live as long as the window.
        // The reporter is copied, because the procedure uses it after this set-up has returned.
        Hwnd window = s.createWindow(L"Answer", title, 0, [&s, &loop, r](Hwnd, std::uint32_t m, WParam w, LParam l) -> LResult {
            if (m == kAsk)
                return l * 2 + static_cast<LResult>(w);
            // Sends while its own sender is still waiting. The 1 added marks this step, so a test
            // can count the steps of a chain in the final result.
            if (m == kAnswer)
                return s.sendMessage(static_cast<Hwnd>(w), kAsk, 0, l) + 1;
            if (m == kPosted)
                r.report(static_cast<std::uint64_t>(l));
            // The quit code becomes the exit status of the child, which a test reads back with
            // wait().
            if (m == platform::WM_CLOSE)
                loop.postQuitMessage(5);
            return 0;
        });
        // Reported once the window exists, so a test that has read the handle may send to it.
        r.report(window);
    };
}

TEST_F(WindowStationTest, SendsToAnotherProcessAndGetsItsResult) {
    ChildProcess child(state.root, answeringChild(L"Remote"));
    auto window = child.next();
    ASSERT_TRUE(window);
    EXPECT_EQ(station->findWindow(std::nullopt, L"Remote"), *window);
    EXPECT_EQ(station->getClassName(*window), L"Answer");
    EXPECT_EQ(station->windowOwner(*window)->pid, child.pid());
    // 20 * 2 + 1 = 41. The next send takes a negative lParam there and a negative result back.
    EXPECT_EQ(station->sendMessage(*window, kAsk, 1, 20), 41);
    EXPECT_EQ(station->sendMessage(*window, kAsk, 0, -7), -14);

    EXPECT_TRUE(station->postMessage(*window, kPosted, 0, 99));
    EXPECT_EQ(child.next(), 99u);
    // The procedure only posts the quit and then returns 0, so this send is still answered before
    // the child ends.
    EXPECT_EQ(station->sendMessage(*window, platform::WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(child.wait(), 5);
    EXPECT_FALSE(contains(station->enumWindows(), *window));
}

TEST_F(WindowStationTest, TwoProcessesSendingToEachOtherDoNotDeadlock) {
    // This process's window asks the child back while the child waits for it: a chain of
    // five sends across the two processes.
    Hwnd remote = 0;
    // Made before the child starts, so remote is still 0 here; it is captured by reference and
    // read only when a message arrives. The limit of 100 ends the chain, since lParam grows
    // tenfold at each turn.
    Hwnd own = station->createWindow(L"Own", L"Parent", 0, [&](Hwnd, std::uint32_t m, WParam, LParam l) -> LResult {
        if (m == kAsk && l < 100)
            return station->sendMessage(remote, kAnswer, station->findWindow(std::nullopt, L"Parent"), l * 10) + 1;
        return l;
    });
    ChildProcess child(state.root, answeringChild(L"Remote"));
    remote = static_cast<Hwnd>(child.next().value_or(0));
    ASSERT_NE(remote, 0u);
    // parent->child kAnswer(3) -> child->parent kAsk(3) -> parent->child kAnswer(30)
    //   -> child->parent kAsk(30) -> parent->child kAnswer(300) -> child->parent kAsk(300) = 300
    EXPECT_EQ(station->sendMessage(remote, kAnswer, own, 3), 300 + 1 + 1 + 1 + 1 + 1);
}

TEST_F(WindowStationTest, SendToAReceiverKilledMidSendReturnsZero) {
    ChildProcess child(state.root, [](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        Hwnd window = s.createWindow(L"Hang", L"Hang", 0, [r](Hwnd, std::uint32_t m, WParam, LParam) -> LResult {
            if (m == kHang) {
                // Tells the killer thread that the message is being handled, so the kill falls in
                // the middle of the send and not before it.
                r.report(1);
                for (;;)
                    ::pause();
            }
            return 0;
        });
        r.report(window);
    });
    auto window = child.next();
    ASSERT_TRUE(window);
    pid_t pid = child.pid();
    // The main thread is blocked in sendMessage, so another thread has to do the killing.
    std::thread killer([&] {
        if (child.next() == 1u)
            ::kill(pid, SIGKILL);
    });
    EXPECT_EQ(station->sendMessage(*window, kHang, 0, 0), 0);
    // Both threads use the child object, so the killer must have finished before it is used here
    // again.
    killer.join();
    child.kill();
    EXPECT_FALSE(contains(station->enumWindows(), *window));
}

// A window of another process that does not answer holds its sender a bounded time only; an
// answer that comes late is not taken for the answer to a later send.
TEST_F(WindowStationTest, SendsToAWindowThatDoesNotAnswerAreBounded) {
    constexpr std::uint32_t kSlow = platform::WM_USER + 14;
    ChildProcess child(state.root, [](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        // For kSlow, lParam is the time to sleep in milliseconds, after which the answer is 77. A
        // kHang never returns, so the child can answer nothing after it.
        Hwnd window = s.createWindow(L"Slow", L"Slow", 0, [](Hwnd, std::uint32_t m, WParam, LParam l) -> LResult {
            if (m == kHang)
                for (;;)
                    ::pause();
            if (m == kSlow)
                std::this_thread::sleep_for(std::chrono::milliseconds(l));
            return m == kAsk ? l * 2 : 77;
        });
        r.report(window);
    });
    auto window = child.next();
    ASSERT_TRUE(window);

    auto started = std::chrono::steady_clock::now();
    // The child sleeps 1500 ms and the sender gives up after 100. The result is empty and not 0,
    // so running out of time can be told from an answer of 0.
    EXPECT_EQ(station->sendMessageTimeout(*window, kSlow, 0, 1500, std::chrono::milliseconds(100)), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
    // The slow answer (77) arrives while this send waits: it must not be taken for this one.
    EXPECT_EQ(station->sendMessage(*window, kAsk, 0, 4), 8);
    EXPECT_EQ(station->sendMessageTimeout(*window, kAsk, 0, 5, std::chrono::seconds(10)), 10);

    started = std::chrono::steady_clock::now();
    // Must be the last send, because the child stays in this message for good. Without a limit of
    // its own, sendMessage waits for kSendTimeout and then returns 0.
    EXPECT_EQ(station->sendMessage(*window, kHang, 0, 0), 0);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, device::DeviceWindowStation::kSendTimeout);
    // The wide upper margin allows for a slow machine; the point is that the wait ends at all.
    EXPECT_LT(waited, device::DeviceWindowStation::kSendTimeout + std::chrono::seconds(15));
}

// One process opening more connections than the receiver may hold: the excess is closed at
// once, and the receiver goes on serving others.
TEST_F(WindowStationTest, ConnectionsBeyondAPeersShareAreRefusedAndOthersAreServed) {
    ::alarm(60);
    ChildProcess child(state.root, [](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        // Far fewer descriptors than the 200 connections to come. A receiver that kept them all
        // would run out and could not accept anyone else.
        rlimit few{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &few);
        Hwnd window = s.createWindow(L"Answer", L"Limited", 0,
                                     [](Hwnd, std::uint32_t m, WParam, LParam l) -> LResult { return m == kAsk ? l * 2 : 0; });
        r.report(window);
    });
    auto window = child.next();
    ASSERT_TRUE(window);

    constexpr int kConnections = 200;
    auto path = station->socketPath(child.pid());
    // The greedy client is a process of its own: it reports how many of its connections the
    // receiver closed.
    ChildProcess greedy(state.root, [&](device::DeviceWindowStation&, device::DeviceMessageLoop& loop, const Reporter& r) {
        std::vector<int> fds;
        for (int i = 0; i < kConnections; ++i) {
            int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            // The address is zeroed and the path copied with its terminator, as a socket in the
            // file system needs.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                fds.push_back(fd);
        }
        // A connection closed by the other side is readable and gives 0 bytes, while one that is
        // held open has nothing to read. A closed one stays that way, so each call can count again
        // from zero.
        auto closedByReceiver = [&] {
            std::size_t closed = 0;
            for (int fd : fds) {
                pollfd p{fd, POLLIN, 0};
                char byte;
                if (::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0)
                    ++closed;
            }
            return closed;
        };
        std::size_t closed = 0;
        // The closes arrive over time, so this looks up to 1000 times, 10 ms apart, until all but
        // the allowed share are closed.
        for (int i = 0; i < 1000 && (closed = closedByReceiver()) < fds.size() - device::kMaxConnectionsPerPeer; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The process then pauses with its descriptors open, so the receiver still holds the
        // allowed connections when the test sends its own message.
        r.report(closed);
        loop.postQuitMessage(0);
        ::pause();
    });
    auto closed = greedy.next(std::chrono::seconds(30));
    ASSERT_TRUE(closed);
    // Exactly the excess was closed. Had one more been refused, a peer would get less than its
    // share.
    EXPECT_EQ(*closed, static_cast<std::uint64_t>(kConnections) - device::kMaxConnectionsPerPeer);
    // 21 * 2 = 42: the receiver still serves this process while the greedy one holds its
    // connections.
    EXPECT_EQ(station->sendMessage(*window, kAsk, 0, 21), 42);
}

TEST_F(WindowStationTest, WindowsOfADeadProcessAreGoneEverywhere) {
    ChildProcess child(state.root, [](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        Hwnd top = s.createWindow(L"Dead", L"CWXWnd", 0, {});
        // The parent's handle is reported before its child's, and the test reads them in that
        // order.
        r.report(top);
        r.report(s.createWindow(L"Dead", L"CWXToday", top, {}));
    });
    auto top = child.next();
    auto item = child.next();
    ASSERT_TRUE(top && item);
    Hwnd mine = station->createWindow(L"Live", L"Mine", 0, noProc());
    // Seen while the owner lives, so its absence afterwards is due to the death.
    ASSERT_TRUE(contains(station->enumWindows(), *top));
    child.kill();

    // The dead windows must be missing from every kind of question: listing, searching, reading
    // text, walking and sending.
    EXPECT_EQ(station->enumWindows(), std::vector<Hwnd>{mine});
    EXPECT_EQ(station->findWindow(std::nullopt, L"CWXWnd"), 0u);
    EXPECT_EQ(station->getWindowText(*item), L"");
    EXPECT_EQ(station->getWindow(*top, GetWindowCommand::Child), 0u);
    EXPECT_EQ(station->getWindow(mine, GetWindowCommand::Next), 0u);
    EXPECT_EQ(station->sendMessage(*top, kAsk, 0, 1), 0);
    // A post says that it failed, whereas the send above gives 0, which a window could also have
    // answered.
    EXPECT_FALSE(station->postMessage(*item, kPosted, 0, 1));
    EXPECT_FALSE(station->setForegroundWindow(*top));
}

TEST_F(WindowStationTest, TheLookBeforeOpeningSeesOnlyLiveTopLevelWindowsOfExactlyThatTitle) {
    // With no table to open, the look gives null and must leave the directory as it was.
    auto missing = device::openExistingWindowTable(state.root / "nothing-here");
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(std::filesystem::exists(state.root / "nothing-here" / "windows.db")) << "the look creates nothing";

    ChildProcess child(state.root, [](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        Hwnd top = s.createWindow(L"Dialog", L"CWXWnd", 0, {});
        r.report(top);
        r.report(s.createWindow(L"Dialog", L"Child", top, {}));
    });
    // Waits for both windows, so the child title is already in the table when it is looked for
    // below.
    ASSERT_TRUE(child.next() && child.next());
    auto table = device::openExistingWindowTable(state.root);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(device::liveTopLevelWindowExists(*table, "CWXWnd"));
    // A different case, a trailing space and the title of a child window must all miss.
    for (const char* other : {"cwxwnd", "CWXWnd ", "Child", ""})
        EXPECT_FALSE(device::liveTopLevelWindowExists(*table, other)) << other;
    child.kill();
    EXPECT_FALSE(device::liveTopLevelWindowExists(*table, "CWXWnd")) << "its owner has ended";

    // The looked-at table serves a station of this process.
    auto own = device::DeviceWindowStation::open(state.root, nullptr, std::move(table));
    ASSERT_NE(own, nullptr);
    Hwnd mine = own->createWindow(L"Dialog", L"CWXWnd", 0, noProc());
    ASSERT_NE(mine, 0u);
    // The fixture's station finds the window, so the one built on the looked-at table writes to
    // the shared file.
    EXPECT_EQ(station->findWindow(std::nullopt, L"CWXWnd"), mine);
}

TEST_F(WindowStationTest, OnlyAProcessThatMakesAWindowWritesTheTable) {
    // Rows an earlier process with this pid left behind.
    const auto self = device::ownIdentity();
    // The same pid with another start time counts as a different process, which is how a reused
    // pid is recognized.
    const device::ProcessIdentity earlier{self.pid, self.startTime + 1};
    auto table = device::WindowTable::open(state.root / "windows.db");
    ASSERT_NE(table, nullptr);
    // Written straight into the table, since a station makes windows only for its own process.
    Hwnd stale = table->insert(earlier, 0, "Stale", "Left behind");
    ASSERT_NE(stale, 0u);
    // The generation serves as a witness: a write to the table would raise it.
    const auto generation = table->screen().generation;

    // Opened and closed without a window: nothing is written.
    {
        auto reader = device::DeviceWindowStation::open(state.root);
        ASSERT_NE(reader, nullptr);
    }
    EXPECT_EQ(table->screen().generation, generation);
    EXPECT_TRUE(table->row(stale)) << "only a process making its first window removes rows of its pid";

    Hwnd mine = 0;
    {
        // The inner scope ends the station, which must take the new window out of the table before
        // the last check.
        auto maker = device::DeviceWindowStation::open(state.root);
        ASSERT_NE(maker, nullptr);
        mine = maker->createWindow(L"Mine", L"Made", 0, noProc());
        ASSERT_NE(mine, 0u);
        EXPECT_FALSE(table->row(stale)) << "the earlier process's rows are gone before the first window";
        EXPECT_TRUE(table->row(mine));
    }
    EXPECT_FALSE(table->row(mine)) << "a process's windows go with its station";
}

// A walk through the tree reads the table once; what another process changed meanwhile shows
// once this process meets another (sends, posts, waits, writes, sleeps), and in any case soon.
TEST_F(WindowStationTest, AWalkReadsTheTableOnceAndSeesOthersChangesAfterAMeetingOrSoon) {
    // An identity that no running process has. The table still returns its rows, because leaving
    // out the dead is the station's work and not the table's.
    const device::ProcessIdentity other{::getpid(), device::ownIdentity().startTime + 7};
    // Two tables on one file act like two processes: what one writes, the other must read from the
    // file.
    auto walker = device::WindowTable::open(state.root / "windows.db");
    auto writer = device::WindowTable::open(state.root / "windows.db");
    ASSERT_TRUE(walker && writer);
    Hwnd first = writer->insert(other, 0, "Class", "First");
    ASSERT_NE(first, 0u);
    auto topLevel = [&] {
        std::vector<Hwnd> windows;
        // Parent 0 holds the top-level windows; the walk goes from the topmost down until no row
        // is left.
        for (auto row = walker->firstChild(0); row; row = walker->nextSibling(*row))
            windows.push_back(row->window);
        return windows;
    };
    EXPECT_EQ(topLevel(), std::vector<Hwnd>{first});

    Hwnd second = writer->insert(other, 0, "Class", "Second");
    // Without this, the walker might still answer from what it read for the walk before.
    device::noteExchange();  // this thread sends a message to another process
    EXPECT_EQ(topLevel(), (std::vector<Hwnd>{second, first}));
    ASSERT_TRUE(walker->row(second));

    writer->removeTree(second);
    // Long enough for the earlier reading to grow too old to be used, with nothing else to prompt
    // a new one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // no meeting, but time passed
    EXPECT_EQ(topLevel(), std::vector<Hwnd>{first});
    EXPECT_FALSE(walker->row(second));

    // Its own writes show at once.
    Hwnd own = walker->insert(other, first, "Class", "Child");
    ASSERT_NE(own, 0u);
    auto child = walker->firstChild(first);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->window, own);

    // Taking a title looks at the table as it is, not at what a walk read before.
    EXPECT_EQ(topLevel(), std::vector<Hwnd>{first});
    Hwnd taken = writer->insert(other, 0, "Class", "Only once");
    ASSERT_NE(taken, 0u);
    // The callback calls every owner alive, so the title counts as held although its identity
    // belongs to no running process. The 0 shows that the new row was seen.
    EXPECT_EQ(walker->insertTopLevelUnlessTitled(other, "Class", "Only once", [](const device::ProcessIdentity&) {
        return true;
    }),
              0u);
}

TEST_F(WindowStationTest, DeadWindowsFoundByWalkingSiblingsAreSkipped) {
    Hwnd low = station->createWindow(L"Live", L"Low", 0, noProc());
    ChildProcess child(state.root, [](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        r.report(s.createWindow(L"Dead", L"Middle", 0, {}));
    });
    ASSERT_TRUE(child.next());
    // Made last, so the order from the top is High, Middle, Low, with the dead window between the
    // two live ones.
    Hwnd high = station->createWindow(L"Live", L"High", 0, noProc());
    child.kill();
    // The walk must step over the dead window. Ending there with 0 would hide the live ones below
    // it.
    EXPECT_EQ(station->getWindow(high, GetWindowCommand::Next), low);
}

TEST_F(WindowStationTest, TwoWindowsWithTheSameTitleTheTopOneIsFound) {
    ChildProcess older(state.root, answeringChild(L"CWXWnd"));
    // The second child starts only after the first has its window, which fixes which of the two is
    // newer.
    auto first = older.next();
    ChildProcess newer(state.root, answeringChild(L"CWXWnd"));
    auto second = newer.next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(station->findWindow(std::nullopt, L"CWXWnd"), *second);
    // Raising the older window changes which one the search finds, so the order on screen decides
    // and not the handle.
    EXPECT_TRUE(station->setForegroundWindow(*first));
    EXPECT_EQ(station->findWindow(std::nullopt, L"CWXWnd"), *first);
}

// Raw packets from a peer that does not follow the protocol.
struct BadPacket {
    const char* what;
    std::vector<std::byte> bytes;
};

std::vector<std::byte> frameBytes(const device::Frame& frame) {
    auto bytes = device::encodeFrame(frame);
    return {bytes.begin(), bytes.end()};
}

TEST_F(WindowStationTest, APeerBreakingTheProtocolIsDroppedAndOthersAreStillServed) {
    ChildProcess child(state.root, answeringChild(L"Remote"));
    auto window = child.next();
    ASSERT_TRUE(window);

    // Well formed until its first byte is changed, so the magic is the only reason to refuse it.
    auto badMagic = frameBytes({device::FrameKind::Send, 1, kAsk, *window, 0, 0});
    badMagic[0] = std::byte{0};
    auto oversized = frameBytes({device::FrameKind::Send, 1, kAsk, *window, 0, 0});
    // It begins with a whole valid frame, so a receiver that looked only at the first kFrameSize
    // bytes would accept it.
    oversized.resize(4096, std::byte{0x41});
    const BadPacket packets[] = {
        {"short", std::vector<std::byte>(7, std::byte{0x55})},
        {"one byte long", std::vector<std::byte>(device::kFrameSize + 1, std::byte{0})},
        {"oversized", oversized},
        {"bad magic", badMagic},
        {"reply sent as a request", frameBytes({device::FrameKind::Reply, 1, 0, 0, 0, 5})},
        {"request without window", frameBytes({device::FrameKind::Send, 1, kAsk, 0, 0, 0})},
    };
    for (const auto& packet : packets) {
        // Each packet needs a connection of its own, because the receiver closes the one that
        // carried the packet before.
        int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        auto path = station->socketPath(child.pid());
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << packet.what;
        // A SEQPACKET socket keeps the bounds of each send, so the receiver gets these bytes as
        // one packet. MSG_NOSIGNAL keeps a closed connection from ending the test with a signal.
        ASSERT_EQ(::send(fd, packet.bytes.data(), packet.bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(packet.bytes.size()))
            << packet.what;
        pollfd p{fd, POLLIN, 0};
        // The close makes the socket readable, and the read then gives 0 bytes. An answer would
        // make it readable too, but with bytes to read.
        ASSERT_EQ(::poll(&p, 1, 10000), 1) << packet.what << ": not dropped";
        char answer[64];
        EXPECT_EQ(::recv(fd, answer, sizeof answer, 0), 0) << packet.what << ": answered instead of dropped";
        ::close(fd);
        // 4 * 2 = 8. Sent after each packet, so a failure names the one that stopped the receiver.
        EXPECT_EQ(station->sendMessage(*window, kAsk, 0, 4), 8) << "after " << packet.what;
    }
}

TEST(PeerCheck, OnlyTheSameUserIsAllowed) {
    struct Case {
        const char* what;
        std::optional<ucred> peer;
        bool allowed;
    };
    // The values are pid, uid and gid. Only the uid may let a peer in: sharing group 1000 is not
    // enough, and neither is being root.
    const Case cases[] = {
        {"same user", ucred{42, 1000, 1000}, true},
        {"other user", ucred{42, 1001, 1000}, false},
        {"root peer to a user", ucred{42, 0, 0}, false},
        {"no credentials", std::nullopt, false},
        {"no pid", ucred{0, 1000, 1000}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(device::peerAllowed(c.peer, 1000), c.allowed) << c.what;
}

TEST(PeerCheck, ReadsTheCredentialsOfAConnectedPeer) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    // Both ends of the pair were made here, so the credentials read from one of them are those of
    // this process.
    auto peer = device::peerCredentials(pair[0]);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->uid, ::geteuid());
    EXPECT_EQ(peer->pid, ::getpid());
    EXPECT_TRUE(device::peerAllowed(peer, ::geteuid()));
    EXPECT_FALSE(device::peerAllowed(peer, ::geteuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    // A descriptor that cannot be asked gives no credentials, and peerAllowed refuses that case.
    EXPECT_FALSE(device::peerCredentials(-1));
}

TEST(ProcessIdentity, TellsAProcessFromALaterOneWithTheSamePid) {
    auto own = device::processIdentity(::getpid());
    ASSERT_TRUE(own);
    EXPECT_TRUE(device::isAlive(*own));
    // The pid is running, but with another start time it means a different process.
    EXPECT_FALSE(device::isAlive({own->pid, own->startTime + 1}));
    // The name in parentheses may itself hold spaces and parentheses, so fields can only be
    // counted from the last closing one. After it, S is field 3 and the numbers 1 to 18 are fields
    // 4 to 21, which makes 424242 field 22, the start time.
    const std::string line =
        "1234 (a) b) (c) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 424242 20 21\n";
    EXPECT_EQ(device::parseStartTime(line), 424242u);
    // The line stops before field 22, so there is no start time to give.
    EXPECT_FALSE(device::parseStartTime("1234 (name) S 1 2 3"));
    EXPECT_FALSE(device::parseStartTime("garbage"));
}

}  // namespace
}  // namespace cwx::test

namespace cwx::test {
namespace {

TEST(ProcessLiveness, SeesAnExitAtOnceAndRefusesALaterStartTime) {
    device::ProcessLiveness liveness;
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        char byte;
        // Keeps the child waiting: nothing is written and the write end stays open, so it lives
        // until it is killed.
        [[maybe_unused]] auto got = ::read(gate[0], &byte, 1);
        ::_exit(0);
    }
    // Taken while the child runs, since its start time cannot be read once it is gone.
    auto identity = device::processIdentity(pid);
    ASSERT_TRUE(identity);
    EXPECT_TRUE(liveness.isAlive(*identity));
    EXPECT_TRUE(liveness.isAlive(*identity)) << "asked again through the held pidfd";
    // The pid is already known and alive at this point, so the start time must be compared on
    // every question and not only on the first.
    EXPECT_FALSE(liveness.isAlive({pid, identity->startTime + 1}));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The child has been killed and waited for, so the same object that called it alive before
    // must now notice the exit.
    EXPECT_FALSE(liveness.isAlive(*identity));
    ::close(gate[0]);
    ::close(gate[1]);
}

}  // namespace
}  // namespace cwx::test
