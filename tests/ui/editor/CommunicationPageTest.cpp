/*
 * Checks the page with the three lists for radio, Bluetooth and headset, where the position of the
 * chosen entry is itself the stored value. The tests put values into the mode files, open the
 * editor through the shared fixture, copy what the lists show or choose entries, and compare after
 * the editor has quit. The lists are told apart only by their order of creation: radio, Bluetooth,
 * headset. Stored results are read from the file, so a test that changes something has to tap Save
 * before it leaves.
 */
#include "EditorFixture.h"

namespace cwx::test {
namespace {

using platform::Hwnd;

// Position of the page in the category list, counted from 0.
constexpr int kCommunication = 3;

// Mode 2 is the one the editor opens on, so the tests write their values there. It stands at
// position 1 of the mode list.
class CommunicationPageTest : public EditorFixture {
protected:
    CommunicationPageTest() { setGlobal(L"DefaultMode", L"2"); }
};

TEST_F(CommunicationPageTest, ThreeListsUnderTheFrameWithTheirChoices) {
    std::vector<device::ControlView> page;
    std::optional<device::ControlView> frame;
    withEditor([&](Hwnd editor) {
        showPage(editor, kCommunication);
        page = pageControls(editor);
        frame = viewOf(groupBox(editor));
    });
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(frame->rect, (platform::Rect{5, 60, 230, 99}));
    const platform::Rect rects[] = {{20, 78, 200, 140}, {20, 103, 200, 140}, {20, 128, 200, 140}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(page[i].className, L"COMBOBOX");
        EXPECT_EQ(page[i].style, 0x50210003u);
        EXPECT_EQ(page[i].rect, rects[i]);
    }
    // The order of the entries is part of the stored format: inserting one in the middle would
    // give a new meaning to the numbers already in mode files.
    EXPECT_EQ(page[0].entries, (std::vector<std::wstring>{L"Radio Off", L"Radio On", L"No Change"}));
    EXPECT_EQ(page[1].entries,
              (std::vector<std::wstring>{L"BT Off", L"BT Connectable (MS)", L"BT Discoverable (MS)", L"No Change",
                                         L"BT On (Widcomm)", L"Turn on BT/Headset On Call (MS)",
                                         L"Turn on BT/Headset On Call (Widcomm)"}));
    EXPECT_EQ(page[2].entries, (std::vector<std::wstring>{L"Headset Off", L"Headset On", L"No Change"}));
}

// Each number selects the entry at that position, and one beyond the end, such as 9 among seven
// Bluetooth entries, leaves the list without a choice. For mode 3 only the 5 is set here; the 1
// and the 0 come from the fixture's default modes.
TEST_F(CommunicationPageTest, TheListsShowTheModesValuesAndNothingForAValueOutsideThem) {
    setModeValue(2, L"Radio State", L"2");
    setModeValue(2, L"BT State", L"9");
    setModeValue(2, L"Headset State", L"1");
    setModeValue(3, L"BT State", L"5");
    std::vector<int> two, three;
    withEditor([&](Hwnd editor) {
        showPage(editor, kCommunication);
        for (const auto& list : pageControls(editor))
            two.push_back(list.selection);
        // Position 2 is mode 3. Its lists are read in the same editor, which shows that a change
        // of mode reloads them.
        chooseMode(editor, 2);
        for (const auto& list : pageControls(editor))
            three.push_back(list.selection);
    });
    EXPECT_EQ(two, (std::vector<int>{2, -1, 1})) << "a BT State of 9 shows no choice";
    EXPECT_EQ(three, (std::vector<int>{1, 5, 0}));
    EXPECT_TRUE(quitQuestion.empty()) << "loading stores nothing";
}

// Only a list that was used writes its value. If Save took all three from the lists, the 9 would
// be lost, as its list shows no choice.
TEST_F(CommunicationPageTest, AChoiceStoresItsPositionAndAValueOutsideStaysUntilChosen) {
    setModeValue(2, L"BT State", L"9");
    withEditor([&](Hwnd editor) {
        showPage(editor, kCommunication);
        auto page = pageControls(editor);
        test.ui.choose(page[0].handle, 0);
        test.ui.choose(page[2].handle, 2);
        tap(editor, L"Save");
    });
    EXPECT_EQ(modeValue(2, L"Radio State"), L"0");
    EXPECT_EQ(modeValue(2, L"Headset State"), L"2");
    EXPECT_EQ(modeValue(2, L"BT State"), L"9");

    // The editor is opened again on the saved file, and choosing the last entry, position 6, now
    // replaces the 9.
    withEditor([&](Hwnd editor) {
        showPage(editor, kCommunication);
        test.ui.choose(pageControls(editor)[1].handle, 6);
        tap(editor, L"Save");
    });
    EXPECT_EQ(modeValue(2, L"BT State"), L"6");
}

TEST_F(CommunicationPageTest, TheEntriesAreTranslated) {
    test.files.put(std::wstring(kFolder) + L"\\CWXLang\\CWXLang.txt",
                   "<Lang>\r\n\t<Radio Off : Funk aus>\r\n\t<BT Off : Bluetooth aus>\r\n\t<Headset On : Headset an>\r\n"
                   "</Lang>\r\n");
    std::vector<device::ControlView> page;
    withEditor([&](Hwnd editor) {
        showPage(editor, kCommunication);
        page = pageControls(editor);
    });
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0].entries.front(), L"Funk aus");
    EXPECT_EQ(page[1].entries.front(), L"Bluetooth aus");
    EXPECT_EQ(page[2].entries[1], L"Headset an");
}

}  // namespace
}  // namespace cwx::test
