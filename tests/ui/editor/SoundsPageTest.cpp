/*
 * Checks the sounds page, which shows one stored digit, Sound, as three check boxes, both through
 * the simulated controls and in the rendered picture. The digit is a sum of 4 for events, 2 for
 * programs and 1 for notifications, so 6 means the first two. Notifications depend on programs:
 * their box is enabled only while programs are checked. The tests store a value, show the page,
 * click, and read the boxes again or the value after Save.
 */
#include "EditorFixture.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using platform::Rect;

enum SoundControl { EventsBox, ProgramsBox, NotificationsBox };

class SoundsPageTest : public EditorFixture {
protected:
    SoundsPageTest() { setGlobal(L"DefaultMode", L"1"); }
    // Views are copies taken at one moment, so this reads the control again by its handle; call it
    // while the editor is open.
    device::ControlView now(const device::ControlView& control) { return *viewOf(control.handle); }
    // The check of the three boxes: events, programs, notifications.
    std::vector<int> checks(const std::vector<device::ControlView>& page) {
        return {now(page[EventsBox]).check, now(page[ProgramsBox]).check, now(page[NotificationsBox]).check};
    }
};

TEST_F(SoundsPageTest, ShowsItsThreeWrappingBoxes) {
    std::vector<device::ControlView> page;
    std::optional<device::ControlView> frame;
    withEditor([&](Hwnd editor) {
        showPage(editor, 4);
        page = pageControls(editor);
        frame = viewOf(groupBox(editor));
    });
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[EventsBox].text, L"Events (warnings, system events ...)");
    EXPECT_EQ(page[ProgramsBox].text, L"Programs");
    EXPECT_EQ(page[NotificationsBox].text, L"Notifications (alarms, reminders)");
    // The notifications box stands 20 further right than the others, under the programs box it
    // depends on.
    const Rect rects[] = {{20, 78, 180, 38}, {20, 113, 180, 38}, {40, 148, 180, 38}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(page[i].className, L"Button");
        EXPECT_EQ(page[i].style, 0x50012003u);
        EXPECT_EQ(page[i].rect, rects[i]);
    }
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rect, (Rect{5, 60, 230, 130}));
}

TEST_F(SoundsPageTest, TheValueShowsAsTheBoxesAndOtherValuesKeepThemAsTheyWere) {
    // The values are tried on boxes that all start checked. 5 and 1 would mean notifications
    // without programs and leave the boxes at 1, 1, 1, while x clears them as 0 does.
    struct Case {
        std::wstring_view sound;
        std::vector<int> checks;
        bool notificationsEnabled;
    };
    // Mode 2 first shows 7 (every box checked); then mode 1 with the value tried.
    const Case cases[] = {
        {L"0", {0, 0, 0}, false}, {L"2", {0, 1, 0}, true},  {L"3", {0, 1, 1}, true}, {L"4", {1, 0, 0}, false},
        {L"6", {1, 1, 0}, true},  {L"7", {1, 1, 1}, true},  {L"5", {1, 1, 1}, true}, {L"1", {1, 1, 1}, true},
        {L"x", {0, 0, 0}, false},
    };
    setModeValue(2, L"Sound", L"7");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sound.begin(), c.sound.end()));
        setModeValue(1, L"Sound", c.sound);
        std::vector<int> shown;
        bool enabled = false;
        // Opening on mode 2 fills the boxes from 7 before mode 1 is chosen at position 0, so a
        // value that keeps the boxes can be told from one that clears them.
        setGlobal(L"DefaultMode", L"2");
        withEditor([&](Hwnd editor) {
            showPage(editor, 4);
            chooseMode(editor, 0);
            auto page = pageControls(editor);
            shown = checks(page);
            enabled = now(page[NotificationsBox]).enabled;
        });
        EXPECT_EQ(shown, c.checks);
        EXPECT_EQ(enabled, c.notificationsEnabled) << "notification sounds go only with program sounds";
        EXPECT_EQ(modeValue(1, L"Sound"), c.sound) << "loading stores nothing";
    }
}

TEST_F(SoundsPageTest, UncheckingProgramsTakesNotificationsAlongAndStoresTheRest) {
    setModeValue(1, L"Sound", L"7");
    std::vector<std::wstring> stored;
    std::vector<int> afterUncheck;
    bool enabledAfterUncheck = true, enabledAfterCheck = false;
    withEditor([&](Hwnd editor) {
        showPage(editor, 4);
        auto page = pageControls(editor);
        // 7 loses programs and with them notifications, 2 + 1, which leaves 4.
        test.ui.check(page[ProgramsBox].handle, platform::BST_UNCHECKED);
        afterUncheck = checks(page);
        enabledAfterUncheck = now(page[NotificationsBox]).enabled;
        tap(editor, L"Save");
        stored.push_back(modeValue(1, L"Sound"));
        // Checking programs again enables the notifications box but does not check it, hence 6 and
        // not 7.
        test.ui.check(page[ProgramsBox].handle, platform::BST_CHECKED);
        enabledAfterCheck = now(page[NotificationsBox]).enabled;
        tap(editor, L"Save");
        stored.push_back(modeValue(1, L"Sound"));
        test.ui.check(page[NotificationsBox].handle, platform::BST_CHECKED);
        // With notifications back the sum is 7; taking away 4 for events leaves 3.
        test.ui.check(page[EventsBox].handle, platform::BST_UNCHECKED);
        tap(editor, L"Save");
        stored.push_back(modeValue(1, L"Sound"));
    });
    EXPECT_EQ(afterUncheck, (std::vector<int>{1, 0, 0}));
    EXPECT_FALSE(enabledAfterUncheck);
    EXPECT_TRUE(enabledAfterCheck);
    EXPECT_EQ(stored, (std::vector<std::wstring>{L"4", L"6", L"3"}));
}

// Sound 7 would by itself enable the three boxes, so their disabled state comes from Enablesound.
TEST_F(SoundsPageTest, ADisabledPageDisablesEveryBox) {
    setModeValue(1, L"Sound", L"7");
    setModeValue(1, L"Enablesound", L"0");
    std::vector<device::ControlView> page;
    withEditor([&](Hwnd editor) {
        showPage(editor, 4);
        page = pageControls(editor);
    });
    ASSERT_EQ(page.size(), 3u);
    for (const auto& box : page)
        EXPECT_FALSE(box.enabled);
}

}  // namespace
}  // namespace cwx::test

namespace cwx::test {
namespace {

// The rows of the area holding pixels other than the background: first and last, -1 when none.
std::pair<int, int> inkRows(const device::Image& image, platform::Rect area) {
    // The right and bottom edges are exclusive. first is set once while last moves on with each
    // row that has ink, so ink from row 80 to row 103 gives {80, 103}, which is 24 rows counting
    // both ends.
    int first = -1, last = -1;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            if (image.at(x, y) != 0x887B59u) {
                if (first < 0)
                    first = y;
                last = y;
                // One such pixel settles the row.
                break;
            }
    return {first, last};
}

TEST_F(SoundsPageTest, ALongLabelWrapsInsideItsBox) {
    device::Image shot;
    withEditor([&](Hwnd editor) {
        showPage(editor, 4);
        shot = test.ui.render(editor);
    });
    device::ScreenFont* font = test.ui.font();
    ASSERT_NE(font, nullptr) << test.ui.fontError();
    // Right of the events box's square, inside its 180 x 38 rectangle at (20, 78).
    auto [first, last] = inkRows(shot, {20 + 14, 78, 180 - 14, 38});
    // Without ink the pair is -1, -1, so this tells missing text from text one row high.
    ASSERT_GE(first, 0);
    // The ink of one line fits into the line height, so a taller span needs a second line.
    EXPECT_GT(last - first + 1, font->lineHeight()) << "two lines";
    auto [programsFirst, programsLast] = inkRows(shot, {20 + 14, 113, 180 - 14, 38});
    EXPECT_LE(programsLast - programsFirst + 1, font->lineHeight()) << "a short label stays one line";
}

}  // namespace
}  // namespace cwx::test
