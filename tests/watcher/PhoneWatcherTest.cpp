/*
 * Runs a PhoneWatcher against a recording platform and compares the calls it logs, and the state
 * it reports, with what is expected. A typical test writes the settings files, starts the watcher,
 * whose message loop returns at once, and then feeds it window or line messages by hand. Files,
 * clock, telephony and log belong to one shared fake, so a test clears the log when only later
 * calls matter. Settings that decide what is followed must be written before the start, while the
 * mode can change between calls.
 */
#include "watcher/PhoneWatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "apply/RecordingDeviceSettings.h"
#include "platform/Calendar.h"
#include "support/RecordingPlatform.h"

namespace {

using namespace cwx::platform;
using cwx::PhoneWatcher;
using Calls = std::vector<std::string>;

constexpr wchar_t kModes[] = L"\\Program Files\\CWXTools\\CWXModes\\";

// Line set-up as the watcher does it: TAPI 2.0 exactly, monitor privilege (2), voice (4),
// callback instance 1, line states 0x1C. The fake's application is 11 and its line 21.
const Calls kSetUpCalls = {
    "lineInitialize ''",
    "lineNegotiateAPIVersion 11 0 131072 131072",
    "lineGetDevCaps 11 0 131072",
    "lineOpen 11 0 131072 1 2 4",
    "lineSetStatusMessages 21 28 0",
};
// The line is closed before the application that opened it is shut down. Whole lists are compared,
// so a swapped order fails just as a missing call does.
const Calls kTearDownCalls = {"lineClose 21", "lineShutdown 11"};

// Takes the first list by value, so a shared constant such as kSetUpCalls can be passed and stays
// unchanged.
Calls joined(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// googletest builds a new fixture for each test, so files, log and counters carry over only
// between the rounds of a loop inside one test.
class PhoneWatcherTest : public ::testing::Test {
protected:
    // The starting point is both reactions on and mode 6 with BT State 5. A test that writes
    // nothing more therefore sees setBluetoothState 1 when a call begins and 0 when it ends.
    PhoneWatcherTest() {
        writeGlobal("1", "1");
        writeMode(6, "5");
    }

    // The values are text and go into the file as given, so a test can write forms such as " 1" or
    // an empty mode. The mode number selects the mode file: 3 leads to CWXMode3.txt.
    void writeGlobal(const std::string& watchCalendar, const std::string& watchPhone, const std::string& mode = "6") {
        test.files.put(std::wstring(kModes) + L"CWXPhone.txt",
                       "<Calmwise>\r\n\t<DefaultMode : " + mode + ">\r\n\t<WatchCalendar : " + watchCalendar +
                           ">\r\n\t<WatchPhone : " + watchPhone + ">\r\n\t<SwitchMode : -1>\r\n<\\Calmwise>\r\n");
    }

    void writeMode(int number, const std::string& btState) {
        test.files.put(std::wstring(kModes) + L"CWXMode" + std::to_wstring(number) + L".txt",
                       "<Mode>\r\n\t<Name : Meeting>\r\n\t<BT State : " + btState + ">\r\n<\\Mode>\r\n");
    }

    // Runs a watcher; the recording loop returns at once, leaving the watcher set up and its
    // window in place to take messages.
    PhoneWatcher& start() {
        // The assignment destroys an earlier watcher before the new one runs. The callback counts
        // into the fixture, so rearms adds up over several starts in one test unless the test sets
        // it back.
        watcher = std::make_unique<PhoneWatcher>(test.platform, settings, [this] { ++rearms; });
        watcher->run();
        return *watcher;
    }

    // The window is looked up at each send, so start() must have come first. After WM_CLOSE the
    // watcher reports window 0.
    LResult send(std::uint32_t message) { return test.windows.sendMessage(watcher->window(), message, 0, 0); }

    // Instance 1 is the callback instance the watcher passes to lineOpen. For LINE_CALLSTATE,
    // param1 carries the new call state. Device 0x51 is deliberately not the line handle 21, as
    // TAPI puts the call's handle there for that message.
    void lineMessage(std::uint32_t message, std::uintptr_t param1 = 0) {
        LineMessage m;
        m.device = 0x51;
        m.message = message;
        m.instance = 1;
        m.param1 = param1;
        test.telephony.deliver(m);
    }

    // The telephony and Bluetooth calls since the last clear, in order.
    Calls effects() const {
        Calls found;
        // rfind at position 0 can match only at the start of the string, which makes it a prefix
        // test: "lineOpen 11 0" is kept, "requestChangeNotifications" is not.
        for (const auto& c : test.log.calls)
            if (c.rfind("line", 0) == 0 || c.rfind("setBluetoothState", 0) == 0)
                found.push_back(c);
        return found;
    }

    // Declared before the watcher because members are destroyed in reverse order: the watcher
    // still makes its release calls on this platform while it is being destroyed.
    cwx::test::TestPlatform test;
    cwx::test::RecordingDeviceSettings settings{test.log};
    int rearms = 0;
    std::unique_ptr<PhoneWatcher> watcher;
};

// ---------------------------------------------------------------------------------------------
// Start and set-up.

struct SetUpCase {
    // Both settings are kept as raw text, so that forms other than a plain 1 can be tried.
    std::string watchCalendar;
    std::string watchPhone;
    bool calendarFollowed;
    bool lineSetUp;
};

// The two settings work independently, and only the exact text "1" turns one on. In the last case
// " 1" and "01" would both be 1 if read as numbers, yet neither reaction starts.
TEST_F(PhoneWatcherTest, SetUpFollowsExactlyWhatTheGlobalSettingsAsk) {
    const std::vector<SetUpCase> cases = {
        {"1", "1", true, true},   {"1", "0", true, false}, {"0", "1", false, true},
        {"0", "0", false, false}, {" 1", "01", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.watchCalendar + "/" + c.watchPhone);
        writeGlobal(c.watchCalendar, c.watchPhone);
        test.log.clear();
        PhoneWatcher& w = start();
        ASSERT_NE(w.window(), 0u);
        EXPECT_EQ(test.windows.getWindowText(w.window()), L"CWXWnd");
        EXPECT_EQ(test.windows.findWindow(std::nullopt, L"CWXWnd"), w.window()) << "a top-level window";
        EXPECT_EQ(w.calendarWatchActive(), c.calendarFollowed ? 1u : 0u);
        EXPECT_EQ(w.phoneWatchActive(), c.lineSetUp ? 1u : 0u);
        EXPECT_EQ(test.log.starting("requestChangeNotifications"),
                  c.calendarFollowed ? Calls{"requestChangeNotifications " + std::to_string(w.window())} : Calls{});
        EXPECT_EQ(effects(), c.lineSetUp ? kSetUpCalls : Calls{});
        EXPECT_EQ(test.log.starting("run"), Calls{"run"});
        // No WM_CLOSE was sent in this round, so it is the destructor that has to remove the
        // window.
        watcher.reset();
        EXPECT_EQ(test.windows.findWindow(std::nullopt, L"CWXWnd"), 0u) << "the watcher leaves no window behind";
    }
}

// The existing window has the class Dialog, so it is the title alone that stops the second
// watcher. It stops before its first logged call and creates no window of its own.
TEST_F(PhoneWatcherTest, ASecondWatcherDoesNotStartWhileACwxWndWindowExists) {
    Hwnd first = test.windows.createWindow(L"Dialog", L"CWXWnd", 0, nullptr);
    test.log.clear();
    PhoneWatcher& w = start();
    EXPECT_EQ(w.window(), 0u);
    // googletest evaluates the streamed text only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(test.log.calls.empty()) << test.log.calls.front();
    EXPECT_EQ(test.windows.enumWindows(), std::vector<Hwnd>{first});
}

// ---------------------------------------------------------------------------------------------
// The private messages, WM_DBNOTIFICATION and WM_CLOSE.

TEST_F(PhoneWatcherTest, FollowingThePhoneSetsTheLineUpOnlyWhenItIsNotFollowedYet) {
    start();
    test.log.clear();
    send(cwx::WM_CWX_WATCH_PHONE);
    EXPECT_TRUE(effects().empty()) << "already followed";

    // Stopping gives up the application as well as the line. That is why following again, below,
    // must repeat the whole set-up from lineInitialize on.
    send(cwx::WM_CWX_STOP_WATCHING_PHONE);
    EXPECT_EQ(effects(), kTearDownCalls);
    EXPECT_EQ(watcher->phoneWatchActive(), 0u);
    EXPECT_FALSE(watcher->line());

    test.log.clear();
    send(cwx::WM_CWX_WATCH_PHONE);
    EXPECT_EQ(effects(), kSetUpCalls);
    EXPECT_EQ(watcher->phoneWatchActive(), 1u);
    EXPECT_EQ(watcher->line(), LineHandle{21});
    test.log.clear();
    send(cwx::WM_CWX_WATCH_PHONE);
    EXPECT_TRUE(effects().empty());
}

TEST_F(PhoneWatcherTest, AWatcherStartedWithoutThePhoneSetsTheLineUpOn1577) {
    writeGlobal("1", "0");
    start();
    EXPECT_TRUE(effects().empty());
    send(cwx::WM_CWX_WATCH_PHONE);
    EXPECT_EQ(effects(), kSetUpCalls);
}

// Notifications that arrive while the reaction is off are dropped and not made up for later. The
// count goes to 1, stays at 1 while off, and the two after switching on bring it to 3.
TEST_F(PhoneWatcherTest, AppointmentChangesReArmOnlyWhileTheCalendarReactionIsOn) {
    start();
    send(WM_DBNOTIFICATION);
    EXPECT_EQ(rearms, 1);
    send(cwx::WM_CWX_STOP_WATCHING_CALENDAR);
    EXPECT_EQ(watcher->calendarWatchActive(), 0u);
    send(WM_DBNOTIFICATION);
    EXPECT_EQ(rearms, 1);
    send(cwx::WM_CWX_WATCH_CALENDAR);
    EXPECT_EQ(watcher->calendarWatchActive(), 1u);
    send(WM_DBNOTIFICATION);
    send(WM_DBNOTIFICATION);
    EXPECT_EQ(rearms, 3);
}

// Acting on WM_DBNOTIFICATION depends on the reaction's flag alone. Switching it on later does not
// ask the store for notifications, so the test sends the message itself.
TEST_F(PhoneWatcherTest, A1578TurnsTheReactionOnEvenWhenTheStoreWasNotWatchedAtStart) {
    writeGlobal("0", "1");
    start();
    send(WM_DBNOTIFICATION);
    EXPECT_EQ(rearms, 0);
    send(cwx::WM_CWX_WATCH_CALENDAR);
    send(WM_DBNOTIFICATION);
    EXPECT_EQ(rearms, 1);
    EXPECT_TRUE(test.log.starting("requestChangeNotifications").empty()) << "notifications are asked for only at start";
}

TEST_F(PhoneWatcherTest, EveryWatcherFollowsTheClockAndHandsItsChangesOn) {
    for (const auto& [watchCalendar, watchPhone] : {std::pair{"1", "0"}, std::pair{"0", "1"}}) {
        SCOPED_TRACE(std::string(watchCalendar) + "/" + watchPhone);
        writeGlobal(watchCalendar, watchPhone);
        // The fake collects every window that asks for clock changes, so the list is emptied for
        // the comparison with this round's single window.
        test.clock.changeWindows.clear();
        int clockChanges = 0;
        rearms = 0;
        // With a fourth argument, clock changes go to that callback and the third is left alone,
        // hence 2 clock changes and 0 rearms below.
        watcher = std::make_unique<PhoneWatcher>(test.platform, settings, [this] { ++rearms; },
                                                 [&clockChanges] { ++clockChanges; });
        watcher->run();
        EXPECT_EQ(test.clock.changeWindows, std::vector<Hwnd>{watcher->window()});
        send(WM_TIMECHANGE);
        send(WM_TIMECHANGE);
        EXPECT_EQ(clockChanges, 2);
        EXPECT_EQ(rearms, 0);
        // The callback refers to this round's clockChanges, so the watcher has to go before that
        // variable does.
        watcher.reset();
    }
    // Without its own reaction, a clock change arms the next switch.
    start();
    // The last round left WatchCalendar at 0, so this also shows that a clock change arms the
    // switch while the calendar reaction is off.
    send(WM_TIMECHANGE);
    EXPECT_EQ(rearms, 1);
}

TEST_F(PhoneWatcherTest, OtherMessagesChangeNothing) {
    start();
    test.log.clear();
    // WM_USER is 1024, so WM_USER + 552 is 1576, the neighbour just below 1577, which does start
    // the phone reaction.
    for (std::uint32_t message : {WM_COMMAND, WM_TIMER, WM_USER + 552, WM_USER + 557, WM_USER + 3})
        EXPECT_EQ(send(message), 0);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(rearms, 0);
    EXPECT_EQ(watcher->phoneWatchActive(), 1u);
    EXPECT_EQ(watcher->calendarWatchActive(), 1u);
    EXPECT_TRUE(test.log.starting("postQuitMessage").empty());
}

TEST_F(PhoneWatcherTest, CloseReleasesTheLineDestroysTheWindowAndEndsTheLoop) {
    start();
    // Kept now because the watcher forgets its window on closing, and the old handle is needed to
    // show that the window is really gone.
    Hwnd window = watcher->window();
    test.log.clear();
    send(WM_CLOSE);
    EXPECT_EQ(effects(), kTearDownCalls);
    EXPECT_EQ(test.log.starting("postQuitMessage"), Calls{"postQuitMessage 0"});
    EXPECT_EQ(test.windows.getWindowText(window), L"");
    EXPECT_EQ(test.windows.findWindow(std::nullopt, L"CWXWnd"), 0u);
    EXPECT_EQ(watcher->window(), 0u);
    test.log.clear();
    // After WM_CLOSE the destructor finds neither line nor application left, so a second lineClose
    // or lineShutdown must not appear.
    watcher.reset();
    EXPECT_TRUE(effects().empty()) << "nothing is released twice";
}

TEST_F(PhoneWatcherTest, CloseWithoutALineOnlyEndsTheWatcher) {
    writeGlobal("1", "0");
    start();
    send(WM_CLOSE);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(test.log.starting("postQuitMessage"), Calls{"postQuitMessage 0"});
}

// ---------------------------------------------------------------------------------------------
// Line set-up.

struct ReinitCase {
    std::string name;
    int reinitAnswers;  // REINIT answers before success
    // How far the fake clock moves with each lineInitialize; no real time passes.
    std::uint32_t msPerCall;
    int initializeCalls;
    bool lineOpened;
};

// The limit is checked against time elapsed since before the first attempt. At 1000 ms a call the
// fifth reaches 5000 and ends the wait. At 1200 ms the fourth stands at 4800, so a fifth is still
// made. A single call of 6000 ms is not repeated.
TEST_F(PhoneWatcherTest, LineInitializeIsRepeatedWhileTheServiceRestartsForAtMostFiveSeconds) {
    const std::vector<ReinitCase> cases = {
        {"two restarts", 2, 100, 3, true},
        {"restarting for 4.9 s", 49, 100, 50, true},
        {"restarting all along", 1000, 1000, 5, false},
        {"restarting all along, slower", 1000, 1200, 5, false},
        {"one long restart", 1000, 6000, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int answered = 0;
        // This is 4096 ms short of the wrap. Five calls of 1000 ms leave the count at 904, and
        // only an unsigned 32-bit difference still gives 5000 elapsed.
        test.clock.ticks = 0xFFFFF000u;  // the tick count wraps during the wait
        test.telephony.lineInitializeAnswer = [&] {
            test.clock.ticks += c.msPerCall;
            // The counter is compared before it goes up, so with 2 the first two calls answer
            // LINEERR_REINIT and the third succeeds, three calls in all.
            return answered++ < c.reinitAnswers ? LINEERR_REINIT : 0;
        };
        test.log.clear();
        start();
        EXPECT_EQ(static_cast<int>(test.log.starting("lineInitialize").size()), c.initializeCalls);
        EXPECT_EQ(test.log.starting("lineOpen").size(), c.lineOpened ? 1u : 0u);
        EXPECT_EQ(test.log.starting("lineShutdown").empty(), true) << "an application that never came is not shut down";
        EXPECT_EQ(watcher->line().has_value(), c.lineOpened);
        watcher.reset();
    }
}

// arrange alters the fake before the watcher runs, and calls lists every telephony call expected
// after that, in order.
struct FailureCase {
    std::string name;
    std::function<void(cwx::test::TestPlatform&)> arrange;
    Calls calls;
    bool lineOpen;
};

TEST_F(PhoneWatcherTest, LineSetUpFailuresLeaveTheWatcherRunningWithoutALine) {
    const std::vector<FailureCase> cases = {
        {"initialize fails", [](auto& t) { t.telephony.failing.insert("lineInitialize"); }, {"lineInitialize ''"}, false},
        {"no line devices", [](auto& t) { t.telephony.lineDevices = 0; }, {"lineInitialize ''", "lineShutdown 11"}, false},
        {"no voice device",
         [](auto& t) {
             // Neither device offers voice, so both are asked in turn and nothing is opened.
             t.telephony.lineDevices = 2;
             t.telephony.lineMediaModes = {{0, LINEMEDIAMODE_DATAMODEM}, {1, LINEMEDIAMODE_DATAMODEM}};
         },
         {"lineInitialize ''", "lineNegotiateAPIVersion 11 0 131072 131072", "lineGetDevCaps 11 0 131072",
          "lineNegotiateAPIVersion 11 1 131072 131072", "lineGetDevCaps 11 1 131072", "lineShutdown 11"},
         false},
        {"capabilities unreadable",
         [](auto& t) { t.telephony.failing.insert("lineGetDevCaps"); },
         {"lineInitialize ''", "lineNegotiateAPIVersion 11 0 131072 131072", "lineGetDevCaps 11 0 131072",
          "lineShutdown 11"},
         false},
        {"open fails",
         [](auto& t) { t.telephony.failing.insert("lineOpen"); },
         {"lineInitialize ''", "lineNegotiateAPIVersion 11 0 131072 131072", "lineGetDevCaps 11 0 131072",
          "lineOpen 11 0 131072 1 2 4", "lineShutdown 11"},
         false},
        {"status messages refused",
         [](auto& t) { t.telephony.failing.insert("lineSetStatusMessages"); },
         joined(kSetUpCalls, {"lineClose 21"}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cwx::test::TestPlatform fresh;
        // Each case on its own platform: the arrangement must not leak into the next one.
        cwx::test::RecordingDeviceSettings freshSettings{fresh.log};
        // Only the global settings are copied. No call takes place in this test, so no mode file
        // is needed.
        fresh.files.put(std::wstring(kModes) + L"CWXPhone.txt",
                        *test.files.content(std::wstring(kModes) + L"CWXPhone.txt"));
        c.arrange(fresh);
        int freshRearms = 0;
        PhoneWatcher w(fresh.platform, freshSettings, [&] { ++freshRearms; });
        w.run();
        Calls line;
        // Collected while the watcher is still alive, so whatever its destructor releases is not
        // part of the comparison.
        for (const auto& call : fresh.log.calls)
            if (call.rfind("line", 0) == 0)
                line.push_back(call);
        EXPECT_EQ(line, c.calls);
        EXPECT_EQ(w.line().has_value(), c.lineOpen);
        // The flag tells that the phone is to be followed, not that a line is open: it stays 1
        // although line() is empty.
        EXPECT_EQ(w.phoneWatchActive(), 1u);
        // The calendar is followed all the same.
        EXPECT_EQ(fresh.log.starting("requestChangeNotifications").size(), 1u);
        fresh.windows.sendMessage(w.window(), WM_DBNOTIFICATION, 0, 0);
        EXPECT_EQ(freshRearms, 1);
    }
}

struct VoiceDeviceCase {
    std::string name;
    std::uint32_t devices;
    std::map<std::uint32_t, std::uint32_t> mediaModes;
    std::set<std::uint32_t> unnegotiable;
    std::string opened;
};

// The search does not stop at the first voice device: with voice on 0 and 1, device 1 is opened.
// Voice is tested as one bit of the media modes, so voice together with data counts. When the
// version fails on device 1, device 0 is opened even though it offers only data, and device 2 is
// not considered.
TEST_F(PhoneWatcherTest, TheLastVoiceDeviceIsOpenedAndAVersionFailureEndsTheSearchWithDeviceZero) {
    const std::uint32_t data = LINEMEDIAMODE_DATAMODEM;
    const std::uint32_t voice = LINEMEDIAMODE_INTERACTIVEVOICE;
    const std::vector<VoiceDeviceCase> cases = {
        {"voice on 0 and 1", 3, {{0, voice}, {1, voice | data}, {2, data}}, {}, "lineOpen 11 1 131072 1 2 4"},
        {"voice only on 2", 3, {{0, data}, {1, data}, {2, voice}}, {}, "lineOpen 11 2 131072 1 2 4"},
        {"version fails on 1", 3, {{0, data}, {1, voice}, {2, voice}}, {1}, "lineOpen 11 0 131072 1 2 4"},
        {"version fails on 0", 2, {{0, voice}, {1, voice}}, {0}, "lineOpen 11 0 131072 1 2 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test.telephony.lineDevices = c.devices;
        test.telephony.lineMediaModes = c.mediaModes;
        test.telephony.unnegotiableDevices = c.unnegotiable;
        test.log.clear();
        start();
        EXPECT_EQ(test.log.starting("lineOpen"), Calls{c.opened});
        watcher.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Calls.

struct CallCase {
    std::string btState;
    Calls onBegin;  // Bluetooth calls when a call is offered or dialled
    Calls onEnd;    // when it is disconnected
};

// BT State is compared as text: "5" leads to setBluetoothState 1 and "6" to 4, while "05" and "5 "
// do nothing. Modes that change nothing at the beginning of a call change nothing at its end
// either.
TEST_F(PhoneWatcherTest, CallsGiveBluetoothOnlyToModesThatAskForItDuringCalls) {
    const std::vector<CallCase> cases = {
        {"5", {"setBluetoothState 1"}, {"setBluetoothState 0"}},
        {"6", {"setBluetoothState 4"}, {"setBluetoothState 0"}},
        {"1", {}, {}},
        {"0", {}, {}},
        {"4", {}, {}},
        {"05", {}, {}},
        {"5 ", {}, {}},
    };
    // A disconnected call also renews the line, so the Bluetooth calls are picked out of the log
    // here.
    auto bluetooth = [&] { return test.log.starting("setBluetoothState"); };
    for (const auto& c : cases) {
        SCOPED_TRACE("BT State '" + c.btState + "'");
        writeMode(6, c.btState);
        start();
        test.log.clear();
        lineMessage(LINE_APPNEWCALL);
        EXPECT_EQ(bluetooth(), c.onBegin) << "new call";
        test.log.clear();
        lineMessage(LINE_CALLSTATE, 0x10);  // LINECALLSTATE_DIALING
        EXPECT_EQ(bluetooth(), c.onBegin) << "dialling";
        test.log.clear();
        lineMessage(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED);
        EXPECT_EQ(bluetooth(), c.onEnd) << "disconnected";
        watcher.reset();
    }
}

TEST_F(PhoneWatcherTest, OtherLineMessagesAndCallStatesAreIgnored) {
    start();
    test.log.clear();
    lineMessage(LINE_CALLSTATE, LINECALLSTATE_OFFERING);
    lineMessage(LINE_CALLSTATE, LINECALLSTATE_CONNECTED);
    lineMessage(LINE_CALLSTATE, LINECALLSTATE_IDLE);
    lineMessage(LINE_CALLSTATE, 0x20);  // ringback
    // The same numbers under another message must have no effect: param1 is a call state only when
    // the message is LINE_CALLSTATE.
    lineMessage(LINE_LINEDEVSTATE, LINECALLSTATE_DISCONNECTED);
    lineMessage(LINE_LINEDEVSTATE, LINECALLSTATE_DIALING);
    EXPECT_TRUE(effects().empty()) << effects().front();
}

// One watcher runs throughout and is never told of the changes. Mode 6 with "5" gives 1, then mode
// 3 with "6" gives 4. Mode 7 and the empty mode give nothing, so four calls leave two entries.
TEST_F(PhoneWatcherTest, TheModeIsReadAtEachCallChange) {
    writeMode(3, "6");
    start();
    test.log.clear();
    lineMessage(LINE_APPNEWCALL);
    writeGlobal("1", "1", "3");
    lineMessage(LINE_APPNEWCALL);
    writeGlobal("1", "1", "7");  // a mode without a file
    lineMessage(LINE_APPNEWCALL);
    writeGlobal("1", "1", "");
    lineMessage(LINE_APPNEWCALL);
    EXPECT_EQ(test.log.starting("setBluetoothState"), (Calls{"setBluetoothState 1", "setBluetoothState 4"}));
}

// Bluetooth is set back first, then the line is closed, the application shut down and both set up
// anew.
TEST_F(PhoneWatcherTest, EveryCallEndsWithAFreshLine) {
    start();
    test.log.clear();
    lineMessage(LINE_CALLSTATE, LINECALLSTATE_DISCONNECTED);
    EXPECT_EQ(effects(), joined(joined({"setBluetoothState 0"}, kTearDownCalls), kSetUpCalls));
    // The fake hands out 21 again, so this shows only that a line is held; the call list above
    // shows that it was reopened.
    EXPECT_EQ(watcher->line(), LineHandle{21});
    // The fresh line's callback is the watcher's: the next call is followed.
    test.log.clear();
    lineMessage(LINE_APPNEWCALL);
    EXPECT_EQ(effects(), Calls{"setBluetoothState 1"});
}

}  // namespace
