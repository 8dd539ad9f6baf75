/*
 * Drives the mode editor's power page on a simulated screen and checks that the seconds stored
 * under PowerBatt and PowerAC appear as check boxes with lists of minutes, and that edits go back
 * as seconds. Tests store values for a mode, open the editor with withEditor, then compare control
 * views or the values read back with modeValue. A view is a snapshot, so state after a click is
 * read again through its handle.
 */
#include "EditorFixture.h"
#include "store/WideText.h"

namespace cwx::test {
namespace {

using platform::Hwnd;

constexpr int kPower = 7;

// The page's controls in creation order.
enum Control { BatteryBox, BatteryList, ExternalBox, ExternalList };

class PowerPageTest : public EditorFixture {
protected:
    // The editor opens on mode 1, so the values the tests store for mode 1 are the ones the page
    // loads.
    PowerPageTest() { setGlobal(L"DefaultMode", L"1"); }
    // The page's four controls, shown or not.
    std::vector<device::ControlView> pageOf(Hwnd editor) {
        auto all = test.ui.controls(editor);
        // The battery box is recognised by its rectangle and the next three controls are taken
        // along, which relies on the creation order in Control. With i + 4 <= size the slice stays
        // inside the vector, and the unsigned size - 4 cannot wrap.
        for (std::size_t i = 0; i + 4 <= all.size(); ++i)
            if (all[i].rect == platform::Rect{20, 84, 145, 52})
                return {all.begin() + std::ptrdiff_t(i), all.begin() + std::ptrdiff_t(i) + 4};
        return {};
    }
    // Reads the page without showing it, which matters for the enabled flags: once the page is
    // shown, the battery list is enabled even while its value is 0, as the last test expects.
    std::vector<device::ControlView> loaded() {
        std::vector<device::ControlView> page;
        withEditor([&](Hwnd editor) { page = pageOf(editor); });
        return page;
    }
    // act gets the views as they were before it clicks anything; to see its own effect it has to
    // call viewOf on a handle.
    void editAndSave(const std::function<void(const std::vector<device::ControlView>&)>& act) {
        withEditor([&](Hwnd editor) {
            showPage(editor, kPower);
            act(pageOf(editor));
            tap(editor, L"Save");
        });
    }
};

TEST_F(PowerPageTest, TwoBoxesWithTheirListsOfMinutes) {
    std::vector<device::ControlView> page;
    std::optional<device::ControlView> frame;
    withEditor([&](Hwnd editor) {
        showPage(editor, kPower);
        page = pageControls(editor);
        frame = viewOf(groupBox(editor));
    });
    ASSERT_EQ(page.size(), 4u);
    EXPECT_EQ(frame->rect.height, 140);
    EXPECT_EQ(page[BatteryBox].text, L"On battery power - Turn off device if not used for");
    EXPECT_EQ(page[ExternalBox].text, L"On external power - Turn off device if not used for");
    const platform::Rect rects[] = {{20, 84, 145, 52}, {170, 94, 45, 100}, {20, 145, 145, 52}, {170, 155, 45, 100}};
    const std::uint32_t styles[] = {0x50012003, 0x50210003, 0x50012003, 0x50210003};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(page[i].rect, rects[i]) << i;
        EXPECT_EQ(page[i].style, styles[i]) << i;
    }
    EXPECT_EQ(page[BatteryList].entries, (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5"}));
    EXPECT_EQ(page[ExternalList].entries, (std::vector<std::wstring>{L"1", L"2", L"5", L"10", L"15", L"30"}));
}

TEST_F(PowerPageTest, TheTimeoutsShowAsBoxesAndEntries) {
    // Selections are positions from zero, -1 for none. 120 s is 2 minutes, battery position 1; 900
    // s is 15 minutes, external position 4. 600 s is external position 3 but missing from the
    // battery list, so that box is checked with nothing selected. 0 and an empty value uncheck
    // both boxes and show positions 2 and 4, which are 3 and 15 minutes.
    struct Case {
        const char* battery;
        const char* external;
        bool batteryChecked;
        int batterySelection;
        bool externalChecked;
        int externalSelection;
    } cases[] = {
        {"120", "900", true, 1, true, 4},   {"300", "1800", true, 4, true, 5}, {"30", "60", true, -1, true, 0},
        {"0", "0", false, 2, false, 4},     {"", "", false, 2, false, 4},      {"600", "600", true, -1, true, 3},
    };
    for (const Case& c : cases) {
        setModeValue(1, L"PowerBatt", widenBytes(c.battery));
        setModeValue(1, L"PowerAC", widenBytes(c.external));
        auto page = loaded();
        ASSERT_EQ(page.size(), 4u);
        std::string name = std::string(c.battery) + "/" + c.external;
        EXPECT_EQ(page[BatteryBox].check == platform::BST_CHECKED, c.batteryChecked) << name;
        EXPECT_EQ(page[BatteryList].enabled, c.batteryChecked) << name;
        EXPECT_EQ(page[BatteryList].selection, c.batterySelection) << name;
        EXPECT_EQ(page[ExternalBox].check == platform::BST_CHECKED, c.externalChecked) << name;
        EXPECT_EQ(page[ExternalList].enabled, c.externalChecked) << name;
        EXPECT_EQ(page[ExternalList].selection, c.externalSelection) << name;
    }
}

TEST_F(PowerPageTest, AnExternalTimeOutsideTheListKeepsTheEntryShownBefore) {
    setModeValue(1, L"PowerAC", L"600");
    setModeValue(2, L"PowerAC", L"240");
    int selection = -2;
    withEditor([&](Hwnd editor) {
        // Positions count from zero, so 1 picks mode 2, whose 240 s is 4 minutes and has no
        // external entry.
        chooseMode(editor, 1);
        selection = pageOf(editor)[ExternalList].selection;
    });
    EXPECT_EQ(selection, 3) << "still \"10\" from mode 1";
}

TEST_F(PowerPageTest, AChosenTimeIsStoredInSecondsAndTheBoxesSwitchTheirLists) {
    setModeValue(1, L"PowerBatt", L"120");
    setModeValue(1, L"PowerAC", L"300");
    editAndSave([&](const auto& page) {
        // Position 3 is 4 minutes, stored as 240; external position 5 is 30 minutes, stored as
        // 1800.
        test.ui.choose(page[BatteryList].handle, 3);
        test.ui.choose(page[ExternalList].handle, 5);
    });
    EXPECT_EQ(modeValue(1, L"PowerBatt"), L"240");
    EXPECT_EQ(modeValue(1, L"PowerAC"), L"1800");

    bool batteryListEnabled = true, externalListEnabled = true;
    editAndSave([&](const auto& page) {
        test.ui.check(page[BatteryBox].handle, platform::BST_UNCHECKED);
        test.ui.check(page[ExternalBox].handle, platform::BST_UNCHECKED);
        batteryListEnabled = viewOf(page[BatteryList].handle)->enabled;
        externalListEnabled = viewOf(page[ExternalList].handle)->enabled;
    });
    EXPECT_FALSE(batteryListEnabled);
    EXPECT_FALSE(externalListEnabled);
    EXPECT_EQ(modeValue(1, L"PowerBatt"), L"0");
    EXPECT_EQ(modeValue(1, L"PowerAC"), L"0");

    std::vector<int> selections;
    // The editor opens on 0, for which the lists show positions 2 and 4. Checking a box moves its
    // list to position 0, so 60 is stored and not the earlier 240 and 1800.
    editAndSave([&](const auto& page) {
        test.ui.check(page[BatteryBox].handle, platform::BST_CHECKED);
        test.ui.check(page[ExternalBox].handle, platform::BST_CHECKED);
        selections = {viewOf(page[BatteryList].handle)->selection, viewOf(page[ExternalList].handle)->selection};
    });
    EXPECT_EQ(selections, (std::vector<int>{0, 0}));
    EXPECT_EQ(modeValue(1, L"PowerBatt"), L"60");
    EXPECT_EQ(modeValue(1, L"PowerAC"), L"60");
}

TEST_F(PowerPageTest, ATimeChosenWhileItsBoxIsUncheckedChecksTheBox) {
    setModeValue(1, L"PowerBatt", L"0");
    setModeValue(1, L"PowerAC", L"0");
    int box = -1;
    bool listEnabled = false;
    editAndSave([&](const auto& page) {
        listEnabled = viewOf(page[BatteryList].handle)->enabled;  // the page's enabling opens it
        // Touches the battery list alone, so PowerAC has to stay 0.
        test.ui.choose(page[BatteryList].handle, 4);
        box = viewOf(page[BatteryBox].handle)->check;
    });
    EXPECT_TRUE(listEnabled);
    EXPECT_EQ(box, platform::BST_CHECKED);
    EXPECT_EQ(modeValue(1, L"PowerBatt"), L"300");
    EXPECT_EQ(modeValue(1, L"PowerAC"), L"0");
}

}  // namespace
}  // namespace cwx::test
