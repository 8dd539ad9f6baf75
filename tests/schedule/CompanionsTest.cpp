/*
 * Checks how companion windows are found and told to refresh, using a fake window tree that
 * records the messages sent. findTopLevelWindow compares whole titles of top-level windows and
 * gives 0 when none fits. refreshCompanions searches the tree at all depths for text containing
 * "cwxtoday" and afterwards sends the same message to one tray window.
 */
#include "schedule/Companions.h"

#include <gtest/gtest.h>

#include "TreeWindowStation.h"

namespace cwx {
namespace {

using test::TreeWindowStation;
using Sent = TreeWindowStation::Sent;

TEST(FindTopLevelWindow, MatchesTheWholeTitleExactly) {
    struct Case {
        std::wstring present;
        std::wstring wanted;
        bool found;
    };
    const Case cases[] = {
        {L"CWXTray", L"CWXTray", true},
        {L"cwxtray", L"CWXTray", false},
        {L"CWXTray ", L"CWXTray", false},
        {L"CWXTray", L"CWXTray ", false},
        {L"CWXTrayX", L"CWXTray", false},
        {L"", L"CWXTray", false},
    };
    // A new station for each case keeps windows of earlier cases from matching.
    for (const auto& c : cases) {
        TreeWindowStation windows;
        platform::Hwnd window = windows.add(c.present);
        EXPECT_EQ(findTopLevelWindow(windows, c.wanted), c.found ? window : 0)
            << "present '" << std::string(c.present.begin(), c.present.end()) << "'";
    }
}

TEST(FindTopLevelWindow, ReturnsTheFirstInEnumerationOrder) {
    TreeWindowStation windows;
    windows.add(L"Other");
    platform::Hwnd first = windows.add(L"CWXWnd");
    windows.add(L"CWXWnd");
    EXPECT_EQ(findTopLevelWindow(windows, L"CWXWnd"), first);
}

TEST(FindTopLevelWindow, LooksAtTopLevelWindowsOnly) {
    TreeWindowStation windows;
    platform::Hwnd parent = windows.add(L"Today");
    windows.add(L"CWXWnd", parent);
    EXPECT_EQ(findTopLevelWindow(windows, L"CWXWnd"), 0u);
}

TEST(FindTopLevelWindow, ComparesAtMost259Characters) {
    TreeWindowStation windows;
    std::wstring longTitle(300, L'x');
    windows.add(longTitle);
    // The window's title is cut to 259 characters before comparing, so a wanted title of 300
    // cannot match even the window that bears it.
    EXPECT_EQ(findTopLevelWindow(windows, longTitle), 0u);
    // The reverse case: this title has 262 characters, and the 259 that are compared equal the
    // wanted text.
    platform::Hwnd cut = windows.add(std::wstring(259, L'y') + L"zzz");
    EXPECT_EQ(findTopLevelWindow(windows, std::wstring(259, L'y')), cut);
}

TEST(RefreshCompanions, SendsToTodayItemsAnyCaseAnyDepthThenTheTray) {
    TreeWindowStation windows;
    // The tray is created first but expected last, so its place in the list comes from
    // refreshCompanions and not from the order of the windows.
    platform::Hwnd tray = windows.add(L"CWXTray");
    platform::Hwnd today = windows.add(L"Today", TreeWindowStation::kDesktop, L"DesktopExplorerWindow");
    platform::Hwnd item = windows.add(L"My CWXToday item", today);
    platform::Hwnd plain = windows.add(L"Calendar", today);
    // The inner call runs first and puts "Box" under the plain window, which places this window
    // three levels below "Today". The plain window itself gets no message, yet its children are
    // still searched.
    platform::Hwnd deep = windows.add(L"cwxTODAY", windows.add(L"Box", plain));
    platform::Hwnd later = windows.add(L"xcwxtodayx");

    refreshCompanions(windows);

    const std::vector<Sent> expected = {
        {item, 1576, 0, 0}, {deep, 1576, 0, 0}, {later, 1576, 0, 0}, {tray, 1576, 0, 0}};
    EXPECT_EQ(windows.sent(), expected);
}

TEST(RefreshCompanions, IgnoresNearMissesAndTextBeyond49Characters) {
    TreeWindowStation windows;
    windows.add(L"CWX Today");
    windows.add(L"cwxtray");
    windows.add(L"CWXTray ");
    windows.add(std::wstring(42, L'.') + L"cwxtoday");  // "cwxtoday" ends at character 50
    // 41 dots and 8 letters make 49 characters, the longest text in which the name is still seen;
    // one dot more and the last letter is lost.
    platform::Hwnd fits = windows.add(std::wstring(41, L'.') + L"cwxtoday");
    refreshCompanions(windows);
    EXPECT_EQ(windows.sentTo(), std::vector<platform::Hwnd>{fits});
}

TEST(RefreshCompanions, TellsOnlyTheFirstTrayAndNothingWithoutCompanions) {
    TreeWindowStation none;
    none.add(L"CWXWnd");
    refreshCompanions(none);
    EXPECT_TRUE(none.sent().empty());

    TreeWindowStation twice;
    platform::Hwnd first = twice.add(L"CWXTray");
    twice.add(L"CWXTray");
    refreshCompanions(twice);
    // Windows with "cwxtoday" in their text are each told, but the tray search ends at its first
    // match, so the second tray gets nothing.
    EXPECT_EQ(twice.sentTo(), std::vector<platform::Hwnd>{first});
}

}  // namespace
}  // namespace cwx
