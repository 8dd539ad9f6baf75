// The station's screen: places, visibility, layers and the window in front, with the
// WM_ACTIVATE messages a change of the front sends.
#include <string>
#include <vector>

#include "StationTestSupport.h"
#include "device/station/DeviceWindowStation.h"
#include "platform/Ui.h"

namespace cwx::test {
namespace {

using device::Visibility;
using device::WindowLayer;
using device::WindowPlace;
using platform::Hwnd;
using platform::LParam;
using platform::LResult;
using platform::WParam;

// One noted message. The defaulted comparison lets a test compare whole vectors, so a missing
// message, an extra one or a wrong order fails as well as a wrong handle.
struct Activation {
    Hwnd window = 0;
    WParam state = 0;
    Hwnd other = 0;
    friend bool operator==(const Activation&, const Activation&) = default;
};

// The windows a test makes here share one list of noted activations, so the list shows the order
// of messages between windows and not just what each one got.
class ScreenPlacesTest : public StationTest {
protected:
    // A top-level window that notes every WM_ACTIVATE it gets.
    Hwnd window(const wchar_t* title) {
        // Parent 0 makes the window top-level. The procedure captures the fixture and reads the
        // other window's handle out of lParam, where WM_ACTIVATE carries it.
        return station->createWindow(L"Dialog", title, 0, [this](Hwnd w, std::uint32_t message, WParam wParam, LParam lParam) {
            if (message == platform::WM_ACTIVATE)
                activations.push_back({w, wParam, Hwnd(lParam)});
            return LResult(0);
        });
    }
    // In order of arrival. Tests clear it between steps, so that an expectation covers the
    // messages of a single change.
    std::vector<Activation> activations;
};

TEST_F(ScreenPlacesTest, ANewWindowIsHiddenWithoutPlaceUntilShownAndPlaced) {
    Hwnd dialog = window(L"CWXMenu");
    auto row = station->windowRow(dialog);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->visible);
    EXPECT_EQ(row->place, WindowPlace{});
    // The dialog exists but is hidden, so nothing can be in front; 0 means no window.
    EXPECT_EQ(station->foregroundWindow(), 0u);

    // The window is still hidden here: a place can be given before it is shown.
    EXPECT_TRUE(station->placeWindow(dialog, {55, 88, 130, 144}));
    EXPECT_TRUE(station->showWindow(dialog, Visibility::Shown));
    EXPECT_TRUE(station->setFullScreenFlags(dialog, 42));
    // Fetched again, since the test does not count on the earlier row following the changes.
    row = station->windowRow(dialog);
    EXPECT_TRUE(row->visible);
    EXPECT_EQ(row->place, (WindowPlace{55, 88, 130, 144}));
    EXPECT_EQ(row->fullScreenFlags, 42u);
    // Showing the window was enough to put it in front; nothing called setForegroundWindow.
    EXPECT_EQ(station->foregroundWindow(), dialog);
}

TEST_F(ScreenPlacesTest, OnlyTheOwnerPlacesItsWindowsAndUnknownWindowsAreRefused) {
    ChildProcess other(state.root, [](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        r.report(s.createWindow(L"Dialog", L"Theirs", 0, {}));
    });
    auto theirs = other.next();
    ASSERT_TRUE(theirs);
    // This handle belongs to an existing window, so the refusal comes from who owns it. The last
    // check uses a handle that no window has.
    EXPECT_FALSE(station->placeWindow(Hwnd(*theirs), {0, 0, 10, 10}));
    EXPECT_FALSE(station->showWindow(Hwnd(*theirs), Visibility::Shown));
    EXPECT_FALSE(station->setFullScreenFlags(Hwnd(*theirs), 42));
    EXPECT_FALSE(station->placeWindow(987654321, {0, 0, 10, 10}));
}

TEST_F(ScreenPlacesTest, BringingAWindowForwardTellsTheLoserAndTheGainer) {
    Hwnd menu = window(L"CWXMenu");
    Hwnd phone = window(L"Phone");
    station->showWindow(menu, Visibility::Shown);
    // No window was in front before, so there is no loser: a single message, with 0 as the other
    // window.
    ASSERT_EQ(activations, (std::vector<Activation>{{menu, platform::WA_ACTIVE, 0}}));
    activations.clear();

    station->showWindow(phone, Visibility::Shown);  // made after the menu, so above it
    // The loser is told first and is given the gainer's handle; then the gainer is told and given
    // the loser's.
    EXPECT_EQ(activations, (std::vector<Activation>{{menu, platform::WA_INACTIVE, phone}, {phone, platform::WA_ACTIVE, menu}}));
    activations.clear();

    // The menu was made first and lies below the phone, so only this call can bring it forward
    // while both are visible.
    EXPECT_TRUE(station->setForegroundWindow(menu));
    EXPECT_EQ(activations, (std::vector<Activation>{{phone, platform::WA_INACTIVE, menu}, {menu, platform::WA_ACTIVE, phone}}));
    activations.clear();

    // Asking for the window that is already in front succeeds, but sends no messages.
    EXPECT_TRUE(station->setForegroundWindow(menu));
    EXPECT_TRUE(activations.empty()) << "already in front: nothing changes";
}

TEST_F(ScreenPlacesTest, HidingOrDestroyingTheFrontActivatesTheWindowBelow) {
    Hwnd menu = window(L"CWXMenu");
    Hwnd phone = window(L"Phone");
    station->showWindow(menu, Visibility::Shown);
    station->showWindow(phone, Visibility::Shown);
    activations.clear();

    station->showWindow(phone, Visibility::Hidden);
    EXPECT_EQ(station->foregroundWindow(), menu);
    // A hidden window still exists, so it gets its WA_INACTIVE like any loser, before the menu
    // below it becomes active.
    EXPECT_EQ(activations, (std::vector<Activation>{{phone, platform::WA_INACTIVE, menu}, {menu, platform::WA_ACTIVE, phone}}));
    activations.clear();

    Hwnd question = window(L"CWXTools");
    station->showWindow(question, Visibility::Shown);
    // Drops the two messages that showing the question caused, so that only those of its
    // destruction remain.
    activations.clear();
    station->destroyWindow(question);
    // The menu is still given the handle of the destroyed window as the one that lost the front.
    EXPECT_EQ(activations, (std::vector<Activation>{{menu, platform::WA_ACTIVE, question}}))
        << "a destroyed window is told nothing";
}

TEST_F(ScreenPlacesTest, ShellLayersAreNeverInFront) {
    Hwnd today = window(L"Today");
    Hwnd taskbar = window(L"Taskbar");
    // The layers are set while both windows are hidden. Shown in the layer they were made with,
    // they would take the front and be noted as activated.
    ASSERT_TRUE(station->setLayer(today, WindowLayer::Desktop));
    ASSERT_TRUE(station->setLayer(taskbar, WindowLayer::ShellBar));
    station->showWindow(today, Visibility::Shown);
    station->showWindow(taskbar, Visibility::Shown);
    EXPECT_EQ(station->foregroundWindow(), 0u);
    EXPECT_TRUE(activations.empty());
    Hwnd menu = window(L"CWXMenu");
    station->showWindow(menu, Visibility::Shown);
    // The result is left unchecked; what counts is that the menu stays in front after the request.
    station->setForegroundWindow(today);
    EXPECT_EQ(station->foregroundWindow(), menu);
    EXPECT_EQ(station->windowRow(today)->layer, WindowLayer::Desktop);
}

TEST_F(ScreenPlacesTest, EveryChangeOfWhatShowsRaisesTheGeneration) {
    Hwnd menu = window(L"CWXMenu");
    // Reads the counter afresh at each call, so every step is compared with the value left by the
    // step before it.
    auto generation = [&] { return station->screen().generation; };
    std::int64_t before = generation();
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps run in this order on one window. Placing, showing, retitling and adding a child
    // need the menu to exist, so its destruction comes last.
    std::vector<Step> steps = {
        {"placed", [&] { station->placeWindow(menu, {1, 2, 3, 4}); }},
        {"shown", [&] { station->showWindow(menu, Visibility::Shown); }},
        {"retitled", [&] { station->setWindowText(menu, L"Other"); }},
        {"input panel", [&] { station->showInputPanel(Visibility::Shown); }},
        {"inside changed", [&] { station->markChanged(); }},
        {"child made", [&] { (void)station->createWindow(L"Button", L"OK", menu, {}); }},
        {"destroyed", [&] { station->destroyWindow(menu); }},
    };
    for (const auto& step : steps) {
        step.change();
        std::int64_t now = generation();
        // Only growth is required, not growth by one, so a step may raise the counter more than
        // once.
        EXPECT_GT(now, before) << step.what;
        before = now;
    }
    // The input panel was shown in the fourth step and belongs to no window, so destroying the
    // menu has not hidden it.
    EXPECT_TRUE(station->screen().inputPanel);
    station->showInputPanel(Visibility::Hidden);
    EXPECT_FALSE(station->screen().inputPanel);
}

TEST_F(ScreenPlacesTest, AnotherProcessLosingTheFrontIsToldByPostAndItsDeathActivatesTheNext) {
    ChildProcess other(state.root, [](device::DeviceWindowStation& s, device::DeviceMessageLoop&, const Reporter& r) {
        Hwnd theirs = s.createWindow(L"Dialog", L"Theirs", 0, [&r](Hwnd, std::uint32_t message, WParam wParam, LParam) {
            // The offset turns WA_INACTIVE, which is 0, into 1000 and WA_ACTIVE into 1001, so a
            // report of a lost front is not a bare zero.
            if (message == platform::WM_ACTIVATE)
                r.report(1000 + wParam);
            return LResult(0);
        });
        // Showing comes before reporting the handle. The test therefore reads the activation
        // first, which shows that it was handled inside showWindow, before the child's set-up had
        // finished.
        s.showWindow(theirs, Visibility::Shown);
        r.report(theirs);
    });
    EXPECT_EQ(other.next(), 1000 + platform::WA_ACTIVE);
    auto theirs = other.next();
    ASSERT_TRUE(theirs);
    Hwnd mine = window(L"Mine");
    // Made after the child's window, this one comes up above it and takes the front from another
    // process.
    station->showWindow(mine, Visibility::Shown);
    EXPECT_EQ(station->foregroundWindow(), mine);
    EXPECT_EQ(other.next(), 1000 + platform::WA_INACTIVE) << "posted, handled in the other's loop";

    ASSERT_TRUE(station->setForegroundWindow(Hwnd(*theirs)));
    EXPECT_EQ(other.next(), 1000 + platform::WA_ACTIVE);
    // Forgets that this window gained the front and then lost it again, so that only the
    // activation after the child's death is left.
    activations.clear();
    other.kill();
    // The ended process cannot pass the front on, so this call looks for the next window. The
    // message still names the dead window as the other one.
    station->refreshFront();
    EXPECT_EQ(station->foregroundWindow(), mine);
    EXPECT_EQ(activations, (std::vector<Activation>{{mine, platform::WA_ACTIVE, Hwnd(*theirs)}}));
}

}  // namespace
}  // namespace cwx::test
