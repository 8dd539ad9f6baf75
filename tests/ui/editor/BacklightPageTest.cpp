/*
 * Checks the two backlight pages of the mode editor, one for battery and one for external power:
 * how stored values show in the controls and what Save writes back. Tests set values of a mode,
 * open the editor, often through loaded or editAndSave, and compare the controls or the mode's
 * keys. The views that pageOf returns are copies, so a state that follows an action is fetched
 * again with viewOf. Each opening starts from the stored values, so edits that follow one another
 * in a test build on what was saved before.
 */
#include "EditorFixture.h"
#include "store/WideText.h"
#include "ui/editor/BacklightPage.h"

namespace cwx::test {
namespace {

using platform::Hwnd;

constexpr int kBattery = 5;
constexpr int kExternal = 6;

// The page's controls in creation order.
enum Control { TimeoutBox, TimeoutList, TapBox, Label, BrightnessList };

class BacklightPageTest : public EditorFixture {
protected:
    // The helpers below speak of mode 1 without choosing it; they rely on the editor opening on
    // the default mode.
    BacklightPageTest() { setGlobal(L"DefaultMode", L"1"); }
    void setModel(std::wstring_view model) {
        test.registry.put(platform::RegistryRoot::CurrentUser, L"\\System", L"ModelID", platform::textValue(model));
    }
    // A backlight page's five controls, shown or not. Both pages stand at the same places; the
    // battery page's controls come first.
    std::vector<device::ControlView> pageOf(Hwnd editor, int category) {
        auto all = test.ui.controls(editor);
        // The number of matches to pass over. For external power it starts at 1: the first box at
        // the timeout box's place fails the comparison and lowers it to 0, and the second one
        // matches. The decrement stands behind the && so that controls at other places do not
        // count.
        int skip = category == kExternal ? 1 : 0;
        // A start closer than five to the end could not hold a whole page, so the bound keeps the
        // slice inside the list. When nothing matches, the result is empty.
        for (std::size_t i = 0; i + 5 <= all.size(); ++i)
            if (all[i].rect == platform::Rect{20, 70, 200, 40} && skip-- == 0)
                return {all.begin() + std::ptrdiff_t(i), all.begin() + std::ptrdiff_t(i) + 5};
        return {};
    }
    // The page as mode 1 loads it, before the page is shown.
    std::vector<device::ControlView> loaded(int category) {
        std::vector<device::ControlView> page;
        // showPage is not called here, because showing a page enables its timeout list even when
        // the box is unchecked, which would cover up the state that loading gave it.
        withEditor([&](Hwnd editor) { page = pageOf(editor, category); });
        return page;
    }
    // Acts on the shown page of mode 1, then saves.
    void editAndSave(int category, const std::function<void(Hwnd editor, const std::vector<device::ControlView>&)>& act) {
        withEditor([&](Hwnd editor) {
            // The page is shown before its views are taken, so act gets the controls as a person
            // finds them, with the timeout list enabled. The changes are saved by the tap that
            // follows act, so the stored values are to be read after this helper returns.
            showPage(editor, category);
            act(editor, pageOf(editor, category));
            tap(editor, L"Save");
        });
    }
};

TEST_F(BacklightPageTest, BothPagesHaveTheirBoxesListsAndLabelInPlace) {
    for (int category : {kBattery, kExternal}) {
        std::vector<device::ControlView> page;
        std::optional<device::ControlView> frame;
        withEditor([&](Hwnd editor) {
            showPage(editor, category);
            page = pageControls(editor);
            frame = viewOf(groupBox(editor));
        });
        ASSERT_EQ(page.size(), 5u) << category;
        EXPECT_EQ(frame->rect.height, 145);
        EXPECT_EQ(page[TimeoutBox].text, category == kBattery ? L"Turn Backlight off after (on battery)"
                                                              : L"Turn Backlight off after (on power)");
        EXPECT_EQ(page[TapBox].text, L"Turn backlight on with screen tap");
        EXPECT_EQ(page[Label].text, L"Brightness level");
        // In the order of the Control enum, as are the styles below, so one index serves the
        // controls and both tables.
        const platform::Rect rects[] = {{20, 70, 200, 40}, {40, 110, 80, 100}, {20, 135, 200, 40}, {20, 180, 140, 20},
                                        {180, 178, 40, 120}};
        const std::uint32_t styles[] = {0x50012003, 0x50210003, 0x50012003, 0x50000000, 0x50210003};
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(page[i].rect, rects[i]) << category << " control " << i;
            EXPECT_EQ(page[i].style, styles[i]) << category << " control " << i;
        }
        // Each entry's place equals the level it names, which lets the brightness tests use a
        // level as a selection.
        EXPECT_EQ(page[BrightnessList].entries, (std::vector<std::wstring>{L"0", L"1", L"2", L"3", L"4", L"5", L"6",
                                                                           L"7", L"8", L"9", L"10"}));
    }
    // The steps differ between the pages. The battery entries stand for 10, 30, 60, 120, 180, 240
    // and 300 seconds; on external power entry n stands for (n + 1) * 60 seconds, so entry 9 is
    // 600.
    EXPECT_EQ(loaded(kBattery)[TimeoutList].entries,
              (std::vector<std::wstring>{L"10 sec", L"30 sec", L"1 min", L"2 min", L"3 min", L"4 min", L"5 min"}));
    EXPECT_EQ(loaded(kExternal)[TimeoutList].entries,
              (std::vector<std::wstring>{L"1 min", L"2 min", L"3 min", L"4 min", L"5 min", L"6 min", L"7 min", L"8 min",
                                         L"9 min", L"10 min"}));
}

// One stored timeout in seconds, kept as text so that an empty value can be tried beside "0". A
// selection of -1 means that no entry is selected.
struct TimeoutCase {
    int category;
    const char* value;
    bool checked;  // the box, and with it whether the list is enabled
    int selection;
};

TEST_F(BacklightPageTest, TheTimeoutShowsAsBoxAndEntry) {
    // Battery 180 is the fifth entry, place 4; external 600 is at 600 / 60 - 1 = 9. External 30
    // and 660 are not 0, so the box is checked, but they fit no entry. A timeout of 0 clears the
    // box and still selects entry 2, which reads "1 min" on the battery page and "3 min" on the
    // external one.
    const TimeoutCase cases[] = {
        {kBattery, "180", true, 4},   {kBattery, "10", true, 0},   {kBattery, "30", true, 1},
        {kBattery, "60", true, 2},    {kBattery, "300", true, 6},  {kBattery, "0", false, 2},
        {kBattery, "", false, 2},     {kExternal, "600", true, 9}, {kExternal, "60", true, 0},
        {kExternal, "30", true, -1},  {kExternal, "660", true, -1}, {kExternal, "0", false, 2},
    };
    for (const TimeoutCase& c : cases) {
        setModeValue(1, c.category == kBattery ? L"BatteryTimeout" : L"BatteryTimeoutAC", widenBytes(c.value));
        auto page = loaded(c.category);
        ASSERT_EQ(page.size(), 5u);
        EXPECT_EQ(page[TimeoutBox].check == platform::BST_CHECKED, c.checked) << c.category << " " << c.value;
        EXPECT_EQ(page[TimeoutList].enabled, c.checked) << c.category << " " << c.value;
        EXPECT_EQ(page[TimeoutList].selection, c.selection) << c.category << " " << c.value;
        // Filling the controls must not count as an edit, or leaving the editor untouched would
        // raise a question.
        EXPECT_EQ(quitQuestion, L"") << "loading stores nothing";
    }
}

TEST_F(BacklightPageTest, ABatteryTimeoutOutsideTheStepsKeepsTheEntryShownBefore) {
    setModeValue(1, L"BatteryTimeout", L"240");
    for (std::wstring_view odd : {L"45", L"600"}) {
        setModeValue(2, L"BatteryTimeout", odd);
        std::vector<device::ControlView> page;
        withEditor([&](Hwnd editor) {
            // By now mode 1 has selected entry 5 for its 240 seconds. The odd value of mode 2 is
            // not 0 and so checks the box, but it moves no selection, and entry 5 stays.
            chooseMode(editor, 1);
            page = pageOf(editor, kBattery);
        });
        EXPECT_EQ(page[TimeoutBox].check, platform::BST_CHECKED);
        EXPECT_EQ(page[TimeoutList].selection, 5) << "still \"4 min\" from mode 1";
    }
}

TEST_F(BacklightPageTest, AnUncheckedBoxsListIsEnabledWithThePageAndTiedToTheBoxWhenPressed) {
    setModeValue(1, L"BatteryTimeout", L"0");
    // Each flag starts as the opposite of what is expected, so the test fails if the step never
    // runs.
    bool shownEnabled = false, afterCheck = false, afterUncheck = true;
    withEditor([&](Hwnd editor) {
        showPage(editor, kBattery);
        auto page = pageOf(editor, kBattery);
        shownEnabled = viewOf(page[TimeoutList].handle)->enabled;
        test.ui.check(page[TimeoutBox].handle, platform::BST_CHECKED);
        afterCheck = viewOf(page[TimeoutList].handle)->enabled;
        test.ui.check(page[TimeoutBox].handle, platform::BST_UNCHECKED);
        afterUncheck = viewOf(page[TimeoutList].handle)->enabled;
    }, L"Quit");
    EXPECT_TRUE(shownEnabled);
    EXPECT_TRUE(afterCheck);
    EXPECT_FALSE(afterUncheck);
}

TEST_F(BacklightPageTest, TheBatteryListStoresTheTimeoutOrTheRememberedOneByTheBox) {
    setModeValue(1, L"BatteryTimeout", L"240");
    setModeValue(1, L"BatteryTimeoutUncheckedBatt", L"77");
    // The box is checked at 240, so the choice goes to BatteryTimeout. The same choice replaces
    // the remembered 77 with 0.
    editAndSave(kBattery, [&](Hwnd, const auto& page) { test.ui.choose(page[TimeoutList].handle, 1); });  // "30 sec"
    EXPECT_EQ(modeValue(1, L"BatteryTimeout"), L"30");
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutUncheckedBatt"), L"0");

    bool disabledByBox = false;
    editAndSave(kBattery, [&](Hwnd, const auto& page) {
        test.ui.check(page[TimeoutBox].handle, platform::BST_UNCHECKED);
        disabledByBox = !viewOf(page[TimeoutList].handle)->enabled;
    });
    EXPECT_TRUE(disabledByBox);
    EXPECT_EQ(modeValue(1, L"BatteryTimeout"), L"0");

    // The box is unchecked since the last save, yet showing the page has enabled the list again. A
    // choice now goes to the remembered key: place 3 is 120 seconds, while BatteryTimeout stays 0.
    editAndSave(kBattery, [&](Hwnd, const auto& page) { test.ui.choose(page[TimeoutList].handle, 3); });  // "2 min"
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutUncheckedBatt"), L"120");
    EXPECT_EQ(modeValue(1, L"BatteryTimeout"), L"0");

    editAndSave(kBattery, [&](Hwnd, const auto& page) { test.ui.choose(page[TimeoutList].handle, 0); });  // "10 sec"
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutUncheckedBatt"), L"10");

    // -2 is neither a place in the list nor the -1 of an empty selection, so it gives away a step
    // that did not run.
    int selection = -2;
    editAndSave(kBattery, [&](Hwnd, const auto& page) {
        // Checking the box brings the remembered 10 seconds back: entry 0 is selected at once, and
        // Save writes 10 to BatteryTimeout.
        test.ui.check(page[TimeoutBox].handle, platform::BST_CHECKED);
        selection = viewOf(page[TimeoutList].handle)->selection;
    });
    EXPECT_EQ(selection, 0);
    EXPECT_EQ(modeValue(1, L"BatteryTimeout"), L"10");
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutUncheckedBatt"), L"10") << "the box leaves the remembered timeout alone";
}

TEST_F(BacklightPageTest, TheBoxLeavesTheRememberedBatteryTimeoutAlone) {
    setModeValue(1, L"BatteryTimeout", L"240");
    setModeValue(1, L"BatteryTimeoutUncheckedBatt", L"77");
    // Unchecking stores 0 and drops the 240 without moving it to the remembered key, which keeps
    // its 77. That key changes with a choice in the list, as in the test above.
    editAndSave(kBattery, [&](Hwnd, const auto& page) { test.ui.check(page[TimeoutBox].handle, platform::BST_UNCHECKED); });
    EXPECT_EQ(modeValue(1, L"BatteryTimeout"), L"0");
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutUncheckedBatt"), L"77");
}

TEST_F(BacklightPageTest, TheExternalListStoresMinutesAndTheBoxFollowsTheStoredTimeout) {
    setModeValue(1, L"BatteryTimeoutAC", L"240");
    setModeValue(1, L"BatteryTimeoutUncheckedAC", L"99");
    // Place 9 is stored as (9 + 1) * 60 = 600 seconds.
    editAndSave(kExternal, [&](Hwnd, const auto& page) { test.ui.choose(page[TimeoutList].handle, 9); });
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutAC"), L"600");

    editAndSave(kExternal, [&](Hwnd, const auto& page) { test.ui.check(page[TimeoutBox].handle, platform::BST_UNCHECKED); });
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutAC"), L"0");

    // The page's enabling opens the list of an unchecked box; a time chosen there is stored,
    // and the box then shows that the backlight times out.
    int box = -1;
    editAndSave(kExternal, [&](Hwnd, const auto& page) {
        // Place 4 is (4 + 1) * 60 = 300. Unlike on the battery page, the choice becomes the
        // timeout itself although the box is unchecked. The box is read before Save, so it has to
        // follow the choice at once.
        test.ui.choose(page[TimeoutList].handle, 4);
        box = viewOf(page[TimeoutBox].handle)->check;
    });
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutAC"), L"300");
    EXPECT_EQ(box, platform::BST_CHECKED);

    editAndSave(kExternal, [&](Hwnd, const auto& page) {
        // Clearing and checking the box again ends at 60, neither the 300 stored before nor the 99
        // under the unchecked key: the external page does not bring back an earlier time.
        test.ui.check(page[TimeoutBox].handle, platform::BST_UNCHECKED);
        test.ui.check(page[TimeoutBox].handle, platform::BST_CHECKED);
    });
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutAC"), L"60");
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutUncheckedAC"), L"99") << "never written by the editor";
    EXPECT_EQ(modeValue(1, L"BatteryTimeoutUncheckedBatt"), L"0") << "the battery side is not touched";
}

TEST_F(BacklightPageTest, BrightnessAndTapAreStoredPerPowerSource) {
    setModeValue(1, L"Brightness", L"");
    setModeValue(1, L"ACBrightness", L"8");
    setModeValue(1, L"BacklightOnTap", L"1");
    setModeValue(1, L"BacklightOnTapAC", L"0");
    auto battery = loaded(kBattery);
    auto external = loaded(kExternal);
    EXPECT_EQ(battery[BrightnessList].selection, 3) << "an empty brightness shows \"3\"";
    EXPECT_EQ(external[BrightnessList].selection, 8);
    EXPECT_EQ(battery[TapBox].check, platform::BST_CHECKED);
    EXPECT_EQ(external[TapBox].check, platform::BST_UNCHECKED);

    // The two edits use opposite ends of the scale and opposite box states, so a value written
    // under the other power source's key would show.
    editAndSave(kBattery, [&](Hwnd, const auto& page) {
        test.ui.choose(page[BrightnessList].handle, 10);
        test.ui.check(page[TapBox].handle, platform::BST_UNCHECKED);
    });
    editAndSave(kExternal, [&](Hwnd, const auto& page) {
        test.ui.choose(page[BrightnessList].handle, 0);
        test.ui.check(page[TapBox].handle, platform::BST_CHECKED);
    });
    EXPECT_EQ(modeValue(1, L"Brightness"), L"10");
    EXPECT_EQ(modeValue(1, L"BacklightOnTap"), L"0");
    EXPECT_EQ(modeValue(1, L"ACBrightness"), L"0");
    EXPECT_EQ(modeValue(1, L"BacklightOnTapAC"), L"1");
}

TEST_F(BacklightPageTest, AModelWithTheShortScaleListsFiveLevelsOnBothPages) {
    // "WIZ" in the model ends the scale at 5. A stored level is not pulled down to fit: 7 leaves
    // nothing selected instead of showing 5.
    setModel(L"PPC-WIZard 200");
    setModeValue(1, L"Brightness", L"7");
    setModeValue(1, L"ACBrightness", L"5");
    auto battery = loaded(kBattery);
    auto external = loaded(kExternal);
    const std::vector<std::wstring> levels{L"0", L"1", L"2", L"3", L"4", L"5"};
    EXPECT_EQ(battery[BrightnessList].entries, levels);
    EXPECT_EQ(external[BrightnessList].entries, levels);
    EXPECT_EQ(battery[BrightnessList].selection, -1) << "7 is not on the short scale";
    EXPECT_EQ(external[BrightnessList].selection, 5);
}

TEST_F(BacklightPageTest, TheModelTextDecidesTheScale) {
    // The order of these checks counts. First the key is missing, then createKey adds it without a
    // value, and setModel, which supplies the value, comes only afterwards.
    EXPECT_FALSE(BacklightPage::hasShortBrightnessScale(test.registry)) << "no key";
    test.registry.createKey(platform::RegistryRoot::CurrentUser, L"\\System");
    EXPECT_FALSE(BacklightPage::hasShortBrightnessScale(test.registry)) << "no value";
    // The three letters count anywhere in the text and in either case, but "wi z" shows that they
    // must stand together.
    struct Case {
        const wchar_t* model;
        bool shortScale;
    } cases[] = {{L"wiz", true},     {L"HTC WIZA100", true}, {L"Wizard", true},
                 {L"PocketPC", false}, {L"", false},          {L"wi z", false}};
    for (const Case& c : cases) {
        setModel(c.model);
        // The message copies the wide text character by character into a narrow string, which is
        // enough for the plain ASCII models used here.
        EXPECT_EQ(BacklightPage::hasShortBrightnessScale(test.registry), c.shortScale)
            << std::string(c.model, c.model + wcslen(c.model));
    }
    // A text longer than the 120 bytes read is not read at all.
    setModel(std::wstring(56, L'x') + L"wiz");  // (59 + 1) * 2 = 120 bytes
    EXPECT_TRUE(BacklightPage::hasShortBrightnessScale(test.registry));
    // One character more makes (60 + 1) * 2 = 122 bytes, two over the limit, so the model goes
    // unread and the long scale applies although the text ends in "wiz".
    setModel(std::wstring(57, L'x') + L"wiz");
    EXPECT_FALSE(BacklightPage::hasShortBrightnessScale(test.registry));
    test.registry.put(platform::RegistryRoot::CurrentUser, L"\\System", L"ModelID", platform::dwordValue(7));
    EXPECT_FALSE(BacklightPage::hasShortBrightnessScale(test.registry)) << "a number is no model text";
}

}  // namespace
}  // namespace cwx::test
