/*
 * Runs the whole program role by role against a recording platform and checks what it leaves in
 * files, registry, log and reports. Each test prepares state through the fixture's TestPlatform,
 * starts a fresh Program with command-line words, then reads the recorded effects. Files and
 * registry persist between runs within one test, so a first run often serves to create the
 * settings files or to put a mode in force. Order is checked by comparing positions in the call
 * log, which many tests clear after their preparation so that only the run under test is counted.
 */
#include "roles/Program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "apply/PlatformDeviceSettings.h"
#include "store/TagFile.h"
#include "support/RecordingPlatform.h"

namespace {

using cwx::platform::RegistryRoot;
using cwx::platform::dwordValue;

// The settings file that records the mode in force as DefaultMode, along with the watcher
// switches.
constexpr wchar_t kGlobal[] = L"\\Program Files\\CWXTools\\CWXModes\\CWXPhone.txt";

class ProgramTest : public ::testing::Test {
protected:
    // Volume starts at 0, a value none of the modes applied in these tests leaves behind, so a
    // changed volume shows that a mode was applied.
    ProgramTest() {
        test.files.put(L"\\Program Files\\CWXTools\\CWXTools.exe", "binary");
        test.registry.put(RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Volume", dwordValue(0));
        test.registry.put(RegistryRoot::CurrentUser, L"\\ControlPanel\\Notifications\\Reminders", L"",
                          cwx::platform::textValue(L"Reminders"));
    }

    // For runs that must succeed: checks for exit code 0 and returns everything the program said.
    // The check is not fatal, so the notices come back even when it fails. Settings and Program
    // are new on each call; what carries over to the next run is held in test.
    std::string run(std::vector<std::wstring> words) {
        std::string notices;
        cwx::PlatformDeviceSettings settings(test.platform);
        cwx::Program program(test.platform, settings, [&](std::string_view line) { notices += line; });
        EXPECT_EQ(program.run(words), 0);
        return notices;
    }

    // Gives an empty text when the file does not exist, so a search in it fails the expectation
    // instead of the access failing.
    std::string global() { return test.files.content(kGlobal).value_or(""); }

    struct Outcome {
        int exitCode;
        std::string notices;
    };
    // Like run, but hands the exit code back for the caller to judge. The tests below expect 1 for
    // a switch that fails and 2 for SetMode with a mode that is absent or empty.
    Outcome runFor(std::vector<std::wstring> words) {
        std::string notices;
        cwx::PlatformDeviceSettings settings(test.platform);
        cwx::Program program(test.platform, settings, [&](std::string_view line) { notices += line; });
        int exitCode = program.run(words);
        return {exitCode, notices};
    }
    // Empty when the value does not exist, which differs from a stored 0.
    std::optional<std::uint32_t> volume() {
        return test.registry.dword(RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Volume");
    }

    // Position of the first logged call that begins with the prefix, or -1 when there is none. As
    // -1 is smaller than any real position, callers must rule it out before they take "less than"
    // as proof of order.
    std::ptrdiff_t indexOf(std::string_view prefix) {
        auto& calls = test.log.calls;
        auto found = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
        return found == calls.end() ? -1 : found - calls.begin();
    }

    cwx::test::TestPlatform test;
};

TEST_F(ProgramTest, SetModeRecordsTheModeTellsTheCompanionsThenApplies) {
    // Without a window of this title there would be no companion to tell, and no sendMessage call
    // to look for.
    cwx::platform::Hwnd tray = test.windows.createWindow(L"TrayClass", L"CWXTray", 0, nullptr);
    std::string notices = run({L"SetMode", L"2"});

    EXPECT_TRUE(test.log.starting("ceRunAppAtTime").empty()) << "SetMode does not re-arm";
    EXPECT_NE(global().find("\t<DefaultMode : 2>\r\n"), std::string::npos) << global();
    EXPECT_NE(global().find("\t<SwitchOption : 1>\r\n"), std::string::npos);
    // 0x66666666 is two fifths of 0xFFFFFFFF. Mode 3 leaves four fifths, 0xCCCCCCCC, and mode 4
    // the full value, so the volume tells which of these three modes was applied last.
    EXPECT_EQ(test.registry.dword(RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Volume"), 0x66666666u);
    auto refresh = indexOf("sendMessage " + std::to_string(tray) + " 1576 0 0");
    auto firstEffect = indexOf("waveOutSetVolume");
    // Both calls must have been found first: a refresh of -1 would pass the comparison below
    // without any message sent.
    ASSERT_GE(refresh, 0);
    ASSERT_GE(firstEffect, 0);
    EXPECT_LT(refresh, firstEffect);
}

TEST_F(ProgramTest, ASwitchNotAppliedWholeSaysSoAndLeavesTheModeInForceRecorded) {
    run({L"SetMode", L"3"});
    // Set only after mode 3 went through whole, so that there is a mode in force to fall back to.
    // Writes to other values still succeed.
    test.registry.failWritesTo(L"Ringer");
    cwx::platform::Hwnd tray = test.windows.createWindow(L"TrayClass", L"CWXTray", 0, nullptr);
    // Leaves only the second switch in the log, so the count of messages at the end covers mode 4
    // and the return to mode 3.
    test.log.clear();
    Outcome outcome = runFor({L"SetMode", L"4"});

    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.notices.find("CWXMode4.txt was not applied whole"), std::string::npos) << outcome.notices;
    EXPECT_NE(outcome.notices.find("\\ControlPanel\\Volume\\Ringer not written"), std::string::npos) << outcome.notices;
    ASSERT_EQ(test.reports.reports.size(), 1u);
    EXPECT_EQ(test.reports.reports[0].rfind("mode.incomplete: ", 0), 0u) << test.reports.reports[0];
    // The rest of the mode was applied; what is recorded is the mode in force before.
    EXPECT_EQ(volume(), 0xFFFFFFFFu);
    EXPECT_NE(global().find("\t<DefaultMode : 3>\r\n"), std::string::npos) << global();
    // The companions heard of mode 4, then of mode 3 again.
    EXPECT_EQ(test.log.starting("sendMessage " + std::to_string(tray) + " 1576").size(), 2u);
}

TEST_F(ProgramTest, TheModeInForceChosenAgainIsAppliedWithoutWritingAnyFile) {
    run({L"SetMode", L"3"});
    // Mode 3 has already set the volume, so it is put back to 0; otherwise the check below could
    // not tell a second application from the leftovers of the first.
    test.registry.put(RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Volume", dwordValue(0));
    const std::string before = global();
    // Comparing the count catches a write of identical content too, which comparing the text alone
    // would miss.
    const int writes = test.files.writeCount;
    Outcome outcome = runFor({L"SetMode", L"3"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.notices;
    EXPECT_EQ(test.files.writeCount, writes) << "neither the global file nor a reserve copy of it";
    EXPECT_EQ(global(), before);
    EXPECT_EQ(volume(), 0xCCCCCCCCu) << "the mode is applied all the same";
    EXPECT_FALSE(test.files.content(std::wstring(kGlobal) + L".previous"));
}

TEST_F(ProgramTest, ASwitchThatCannotBeRecordedAppliesNothing) {
    run({L"SetMode", L"3"});
    const std::string before = global();
    // From here on file writes fail, while the registry stays writable. An unchanged volume
    // therefore shows that the mode is recorded before anything is applied.
    test.files.writesLeft = 0;
    Outcome outcome = runFor({L"SetMode", L"4"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.notices.find("CWXPhone.txt could not be written"), std::string::npos) << outcome.notices;
    EXPECT_EQ(global(), before);
    EXPECT_EQ(volume(), 0xCCCCCCCCu);  // mode 3 stays
}

TEST_F(ProgramTest, AModeFileTooLargeToReadIsReportedAndChangesNothing) {
    run({L"SetMode", L"3"});
    const std::string before = global();
    // The tags at the start are well formed and would change the volume. The blanks alone reach
    // the limit of 1048576 bytes and the tags push the file over it, so a reader that merely cut
    // the file off could still apply mode 4.
    test.files.put(L"\\Program Files\\CWXTools\\CWXModes\\CWXMode4.txt",
                   "<Mode>\r\n\t<EnableVolume : 1>\r\n\t<System Volume : 5>\r\n" +
                       std::string(cwx::maxSettingsFileBytes, ' ') + "<\\Mode>");
    Outcome outcome = runFor({L"SetMode", L"4"});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.notices.find("larger than 1048576 bytes"), std::string::npos) << outcome.notices;
    EXPECT_EQ(global(), before);
    EXPECT_EQ(volume(), 0xCCCCCCCCu);  // mode 3 stays
}

// Switches of several processes must not mix: the roles that switch record, tell and apply
// under the device-wide switch lock, and let it go when done.
TEST_F(ProgramTest, SwitchingRolesHoldTheSwitchLockWhileTheySwitch) {
    // Puts mode 2 in force, so the switch to mode 3 in the first case is a real change.
    run({L"SetMode", L"2"});
    struct Case {
        std::vector<std::wstring> words;
        bool switches;
    };
    const Case cases[] = {{{L"SetMode", L"3"}, true}, {{L"Tools"}, true}, {{L"ReSchedule"}, false}};
    for (const auto& c : cases) {
        bool heldWhenTold = false;
        bool told = false;
        // The window procedure runs while the program is sending its message, so it sees whether
        // the lock is held at that very moment. Looking after the run would be too late, as the
        // lock is released by then.
        auto tray = test.windows.createWindow(L"TrayClass", L"CWXTray", 0,
                                              [&](cwx::platform::Hwnd, std::uint32_t, cwx::platform::WParam,
                                                  cwx::platform::LParam) {
                                                  told = true;
                                                  heldWhenTold = test.locks.held.contains(L"CWXModeSwitch");
                                                  return cwx::platform::LResult{0};
                                              });
        test.locks.record.clear();
        run(c.words);
        // The procedure refers to variables of this pass, so the window has to go before the pass
        // ends.
        test.windows.destroyWindow(tray);
        EXPECT_EQ(told, c.switches) << cwx::test::argText(c.words[0]);
        EXPECT_EQ(heldWhenTold, c.switches) << cwx::test::argText(c.words[0]);
        EXPECT_TRUE(test.locks.held.empty());
        // Exactly one acquire and one release: a second pair would mean that recording, telling
        // and applying were split over two holds of the lock. ReSchedule must not touch the lock
        // at all.
        auto expected = c.switches ? std::vector<std::string>{"acquire 'CWXModeSwitch'", "release 'CWXModeSwitch'"}
                                   : std::vector<std::string>{};
        EXPECT_EQ(test.locks.record, expected) << cwx::test::argText(c.words[0]);
    }
}

TEST_F(ProgramTest, SetModeReadsTheLeadingDigitsOfItsWord) {
    // The word reaches the role as text and is turned into a number there, so the leading zero
    // does not matter.
    run({L"SetMode", L"03"});
    EXPECT_NE(global().find("\t<DefaultMode : 3>"), std::string::npos) << global();
}

TEST_F(ProgramTest, WordsThatSelectNoModeChangeNothing) {
    run({});  // first run prepares the files
    const std::string prepared = global();
    // Taken after the preparing run, so that any later registry write shows up as a difference.
    const auto writesBefore = test.registry.writes.size();
    struct Case {
        std::vector<std::wstring> words;
        int exitCode;
        std::string said;  // on standard error and in the log; "" for nothing
    };
    const std::string modes = "the modes are 1 Mute, 2 Quiet, 3 Normal, 4 Loud, 5 Soft; nothing was changed";
    const std::string folder = "\\Program Files\\CWXTools\\CWXModes\\";
    // A word without leading digits counts as 0, so "x" and "0" name the same file, and "99abc"
    // counts as 99. The last three rows do not form a SetMode command at all: they end with exit
    // code 0 and say nothing.
    const Case cases[] = {
        {{L"SetMode", L"x"}, 2, "SetMode x: there is no mode 0 (" + folder + "CWXMode0.txt does not exist); " + modes},
        {{L"SetMode", L"0"}, 2, "SetMode 0: there is no mode 0 (" + folder + "CWXMode0.txt does not exist); " + modes},
        {{L"SetMode", L"6"}, 2, "SetMode 6: there is no mode 6 (" + folder + "CWXMode6.txt does not exist); " + modes},
        {{L"SetMode", L"99abc"}, 2,
         "SetMode 99abc: there is no mode 99 (" + folder + "CWXMode99.txt does not exist); " + modes},
        {{L"setmode", L"2"}, 0, ""},
        {{L"SetMode", L"2", L"3"}, 0, ""},
        {{L"Unknown"}, 0, ""},
    };
    for (const auto& c : cases) {
        test.reports.reports.clear();
        Outcome outcome = runFor(c.words);
        const std::string shown = c.words.size() > 1 ? std::string(c.words[1].begin(), c.words[1].end()) : "";
        EXPECT_EQ(outcome.exitCode, c.exitCode) << shown;
        // The notice and the report carry the same sentence. Only the frame differs: "CWXTools: "
        // and a line end here, "mode.missing: " in the report.
        EXPECT_EQ(outcome.notices, c.said.empty() ? "" : "CWXTools: " + c.said + "\n") << shown;
        if (c.said.empty())
            EXPECT_TRUE(test.reports.reports.empty()) << shown;
        else
            EXPECT_EQ(test.reports.reports, std::vector<std::string>{"mode.missing: " + c.said}) << shown;
        EXPECT_EQ(global(), prepared);
        EXPECT_EQ(test.registry.writes.size(), writesBefore);
    }
}

TEST_F(ProgramTest, SetModeOfAnEmptyModeFileSaysSoWithTheModesThereAre) {
    run({});
    // An existing but empty file is treated like an absent one: mode 2 is refused and left out of
    // the list. With file 4 deleted as well, modes 1, 3 and 5 remain.
    test.files.put(L"\\Program Files\\CWXTools\\CWXModes\\CWXMode2.txt", "");
    (void)test.files.deleteFile(L"\\Program Files\\CWXTools\\CWXModes\\CWXMode4.txt");
    Outcome outcome = runFor({L"SetMode", L"2"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.notices, "CWXTools: SetMode 2: there is no mode 2 (\\Program Files\\CWXTools\\CWXModes\\"
                               "CWXMode2.txt is empty); the modes are 1 Mute, 3 Normal, 5 Soft; nothing was changed\n");
}

TEST_F(ProgramTest, ToolsRoleReappliesTheStoredDefaultMode) {
    run({L"SetMode", L"4"});
    // Mode 4 has already set the volume, so only a new application by the tools role can bring it
    // back to 0xFFFFFFFF.
    test.registry.put(RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Volume", dwordValue(0));
    cwx::platform::Hwnd tray = test.windows.createWindow(L"TrayClass", L"CWXTray", 0, nullptr);
    test.log.clear();
    std::wstring shownBeforeApplying;
    // Called when the program enters its message loop, which is the moment to act as the person at
    // the tools window. It checks that nothing has been applied while the window is open, then
    // taps Quit so that the role can go on.
    test.loop.onRun = [&] {
        auto dialogs = test.ui.dialogs();
        if (dialogs.empty())
            return;
        shownBeforeApplying = test.windows.getWindowText(dialogs.front());
        EXPECT_EQ(indexOf("waveOutSetVolume"), -1);
        EXPECT_TRUE(test.ui.tapButton(dialogs.front(), L"Quit"));
    };
    std::string notices = run({L"Tools"});
    // Also proves that the callback met the dialog; had it not, this text would still be empty.
    EXPECT_EQ(shownBeforeApplying, L"CWXTools");
    EXPECT_EQ(test.registry.dword(RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Volume"), 0xFFFFFFFFu);
    // The companions hear of the mode before it is applied; the next wake-up is armed after.
    auto refresh = indexOf("sendMessage " + std::to_string(tray) + " 1576 0 0");
    auto applied = indexOf("waveOutSetVolume");
    ASSERT_GE(refresh, 0);
    ASSERT_GE(applied, 0);
    EXPECT_LT(refresh, applied);
    // Since applied is known to be 0 or more, this fails as well when no wake-up was armed at all.
    EXPECT_GT(indexOf("ceRunAppAtTime"), applied);
    EXPECT_EQ(notices.find("arming"), std::string::npos);
}

TEST_F(ProgramTest, ToolsRoleWithAnUnusableDefaultModeAppliesNothing) {
    run({});
    // An empty value and a negative number are both unusable as a mode.
    for (const char* stored : {"", "-1"}) {
        std::string text = global();
        auto at = text.find("<DefaultMode : ");
        auto end = text.find('>', at);
        // Replaces the tag from its opening bracket up to, but not including, the closing one, so
        // "<DefaultMode : 3>" becomes "<DefaultMode : -1>" and the rest of the file stays as it
        // was.
        text.replace(at, end - at, std::string("<DefaultMode : ") + stored);
        test.files.put(kGlobal, text);
        const auto writesBefore = test.registry.writes.size();
        run({L"Tools"});
        EXPECT_EQ(test.registry.writes.size(), writesBefore) << stored;
    }
}

// The two switches are kept as raw text, because the cases depend on spellings such as " 1" and
// "01" that a number would lose.
struct WatcherCase {
    std::string watchCalendar;
    std::string watchPhone;
    bool watcherWindow;
    bool wanted;
};

// The watcher is wanted when at least one switch is exactly "1" and no window titled CWXWnd
// exists. Thus "0" with " 1" starts nothing, and neither does "1" with "1" while such a window is
// open.
TEST_F(ProgramTest, EnsureWatcherRunsTheWatcherOnlyForExactOnesAndNoWindow) {
    run({});
    const std::vector<WatcherCase> cases = {
        {"1", "1", false, true},  {"0", "1", false, true},  {"1", "0", false, true},
        {"0", "0", false, false}, {"0", " 1", false, false}, {"01", "0", false, false},
        {"1", "1", true, false},
    };
    for (const auto& c : cases) {
        // Replaces the whole file, so that nothing from the preparing run or the previous case can
        // influence the result.
        test.files.put(kGlobal, "<Calmwise>\r\n\t<WatchCalendar : " + c.watchCalendar + ">\r\n\t<WatchPhone : " +
                                    c.watchPhone + ">\r\n\t<SwitchMode : -1>\r\n<\\Calmwise>");
        cwx::platform::Hwnd window = c.watcherWindow ? test.windows.createWindow(L"Dialog", L"CWXWnd", 0, nullptr) : 0;
        test.log.clear();
        // Three words that match no role, so what the log shows comes from the watcher check and
        // not from a role.
        std::string notices = run({L"Nothing", L"At", L"All"});
        const std::string shown = c.watchCalendar + "/" + c.watchPhone + "/" + std::to_string(c.watcherWindow);
        // The recording loop returns at once, as if the watcher had been closed.
        auto& calls = test.log.calls;
        // One entry "run" means that the message loop was entered once, which here stands for the
        // watcher running.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "run") == 1, c.wanted) << shown;
        // A running watcher sets up only what its switches ask for: the phone line for watchPhone,
        // change notifications for watchCalendar.
        EXPECT_EQ(!test.log.starting("lineInitialize").empty(), c.wanted && c.watchPhone == "1") << shown;
        EXPECT_EQ(!test.log.starting("requestChangeNotifications").empty(), c.wanted && c.watchCalendar == "1") << shown;
        EXPECT_EQ(notices.find("background watcher"), std::string::npos);
        // Finds the window made by this case, or 0 when there was none, so the watcher must not
        // leave its own window behind.
        EXPECT_EQ(test.windows.findWindow(std::nullopt, L"CWXWnd"), window) << shown;
        if (window)
            test.windows.destroyWindow(window);
    }
}

// powerCalls lists the expected power calls in order; an empty list means that none may be made.
struct WakeCase {
    bool escape;
    std::uint32_t displayState;
    std::vector<std::string> powerCalls;
};

TEST_F(ProgramTest, WakeUpRoleWakesWithoutLightingADarkScreenAndStopsItsKeyTimer) {
    // With the power escape supported, the system is woken, and a display that was off gets a
    // second call. A display that was on needs only the first, and without the escape neither call
    // is made.
    const std::vector<WakeCase> cases = {
        {true, cwx::platform::VideoPowerOff, {"setSystemPowerState '' 65536 4096", "setPowerManagement 12 1 4"}},
        {true, cwx::platform::VideoPowerOn, {"setSystemPowerState '' 65536 4096"}},
        {false, cwx::platform::VideoPowerOff, {}},
    };
    for (const auto& c : cases) {
        test.log.clear();
        test.display.powerEscapeSupported = c.escape;
        test.display.powerState = c.displayState;
        run({L"AppRunAtTime"});
        std::vector<std::string> power;
        for (const auto& call : test.log.calls)
            if (call.rfind("setSystemPowerState", 0) == 0 || call.rfind("setPowerManagement", 0) == 0)
                power.push_back(call);
        EXPECT_EQ(power, c.powerCalls);
        // The key event is expected twice in all three cases, whatever the display state.
        EXPECT_EQ(test.log.starting("keybdEvent 135 0 6 0").size(), 2u);
        auto timer = indexOf("setTimer 0 12 1000");
        auto arm = indexOf("ceRunAppAtTime");
        auto stop = indexOf("killTimer 0");
        // The timer must be set before the next wake-up is armed and stopped after it. Each
        // comparison builds on the one before, so a call that is absent, with position -1, fails
        // too.
        EXPECT_GE(timer, 0);
        EXPECT_GT(arm, timer);
        EXPECT_GT(stop, arm);
    }
}

TEST_F(ProgramTest, WakeUpRoleSwitchesToTheModeWhoseTimeRuleIsDue) {
    run({});
    {
        // The block saves the rule to the mode file before the role starts, since the role reads
        // its rules from the files.
        cwx::TagFile mode(test.files);
        ASSERT_EQ(mode.load(L"\\Program Files\\CWXTools\\CWXModes\\CWXMode2.txt"), 1);
        mode.set(L"Switch Time", L"1:09:30/");  // the fake clock shows Monday 09:30
        mode.save();
    }
    test.log.clear();
    std::string notices = run({L"AppRunAtTime"});
    EXPECT_NE(global().find("\t<DefaultMode : 2>\r\n"), std::string::npos) << global();
    // The next wake-up lies on the following day, five seconds past the time of the rule.
    // ReSchedule arms the same moment without any such rule, so handling a due rule does not shift
    // it.
    EXPECT_EQ(test.log.starting("ceRunAppAtTime"),
              std::vector<std::string>{"ceRunAppAtTime '\\Program Files\\CWXTools\\CWXTools.exe' 2024-01-16 09:30:05"});
    EXPECT_EQ(notices.find("wake-up handling"), std::string::npos);
}

TEST_F(ProgramTest, ReScheduleOnlyArmsTheNextWakeUp) {
    run({});
    // Drops what the preparing run logged, so the single arming expected below must come from
    // ReSchedule.
    test.log.clear();
    const auto writesBefore = test.registry.writes.size();
    std::string notices = run({L"ReSchedule"});
    EXPECT_EQ(test.log.starting("ceRunAppAtTime"),
              std::vector<std::string>{"ceRunAppAtTime '\\Program Files\\CWXTools\\CWXTools.exe' 2024-01-16 09:30:05"});
    // No registry write means that no mode was applied along the way.
    EXPECT_EQ(test.registry.writes.size(), writesBefore);
    EXPECT_EQ(notices.find("arming"), std::string::npos) << notices;
}

}  // namespace
