// The "Time" page of the mode editor: the time rules of a mode as rows, composed with the day
// toggles and the time picker, written back as "Switch Time" at every addition and removal.
#include "EditorFixture.h"

#include "ui/editor/TimePage.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using Rows = std::vector<std::vector<std::wstring>>;

constexpr int kTimeCategory = 9;

// Finds the page's controls by their rectangles at 96 dpi, so moving a control in the layout means
// changing its rectangle here. Days are numbered 1 to 7 from Monday, both in toggle and in the
// stored value, where a rule is its day digits, hour and minute: 135:7:5/ is Monday, Wednesday and
// Friday at 7:05.
class TimePageTest : public EditorFixture {
protected:
    TimePageTest() { setGlobal(L"DefaultMode", L"1"); }

    Hwnd picker(Hwnd editor) { return pageControl(editor, {165, 80, 50, 20}); }
    // The toggles stand 20 apart and are 17 wide: day 3 is at x 55, and day 7 at x 135 ends at
    // 152, left of the picker.
    Hwnd toggle(Hwnd editor, int day) { return pageControl(editor, {15 + 20 * (day - 1), 80, 17, 20}); }
    Hwnd plus(Hwnd editor) { return pageControl(editor, {193, 130, 30, 20}); }
    Hwnd minus(Hwnd editor) { return pageControl(editor, {193, 160, 30, 20}); }
    Hwnd rules(Hwnd editor) { return pageControl(editor, {15, 105, 170, 90}); }
    Rows rowsOf(Hwnd editor) { return viewOf(rules(editor))->rows; }

    // type takes no control, so the tap on the picker decides where the text goes.
    void setTime(Hwnd editor, std::wstring_view time) {
        EXPECT_FALSE(test.ui.tap(picker(editor)));
        EXPECT_FALSE(test.ui.type(time));
    }
    // Adds to the days already pressed and releases none.
    void press(Hwnd editor, std::initializer_list<int> days) {
        for (int day : days)
            EXPECT_FALSE(test.ui.check(toggle(editor, day), platform::BST_CHECKED));
    }
    // Opens the editor on mode 1's Time page, acts there, saves and quits.
    void onTimePage(const std::function<void(Hwnd)>& act) {
        withEditor([&](Hwnd editor) {
            showPage(editor, kTimeCategory);
            act(editor);
            tap(editor, L"Save");
        });
    }
    // Writes a language file with just these entries; the caller supplies their tabs and line
    // ends, and calls this before opening the editor.
    void useLanguage(const std::string& entries) {
        test.files.put(std::wstring(kFolder) + L"\\CWXLang\\CWXLang.txt", "<Lang>\r\n" + entries + "</Lang>\r\n");
    }
};

TEST_F(TimePageTest, ShowsItsControlsWhereTheyBelongWithTheTimeOfNow) {
    test.clock.time.hour = 7;
    test.clock.time.minute = 5;
    std::vector<device::ControlView> page;
    std::optional<device::ControlView> frame;
    withEditor([&](Hwnd editor) {
        showPage(editor, kTimeCategory);
        page = pageControls(editor);
        frame = viewOf(groupBox(editor));
    });
    // In creation order the picker is 0, the toggles 1 to 7, "+" 8, "-" 9 and the list 10, so a
    // toggle's index equals its day.
    ASSERT_EQ(page.size(), 11u);
    EXPECT_EQ(frame->rect, (platform::Rect{5, 60, 230, 145}));
    EXPECT_EQ(page[0].className, L"SysDateTimePick32");
    EXPECT_EQ(page[0].style, 0x50810009u);
    EXPECT_EQ(page[0].text, L"7:05") << "H:mm, set to the time of now";
    std::wstring captions;
    for (std::size_t day = 1; day <= 7; ++day) {
        captions += page[day].text;
        EXPECT_EQ(page[day].style, 0x50011003u);
        EXPECT_EQ(page[day].rect, (platform::Rect{15 + 20 * int(day - 1), 80, 17, 20}));
    }
    EXPECT_EQ(captions, L"MTWTFSS");
    EXPECT_EQ(page[8].text, L"+");
    EXPECT_EQ(page[9].text, L"-");
    EXPECT_EQ(page[10].className, L"SysListView32");
    EXPECT_EQ(page[10].style, 0x50818201u);
    ASSERT_EQ(page[10].columns.size(), 2u);
    EXPECT_EQ(page[10].columns[0].title, L"Days");
    EXPECT_EQ(page[10].columns[0].width, 110);
    EXPECT_EQ(page[10].columns[1].title, L"Time");
    EXPECT_EQ(page[10].columns[1].width, 58);
    // withEditor ends by quitting, and a changed mode would bring up the unsaved question, so an
    // empty quitQuestion shows that nothing was marked as changed.
    EXPECT_TRUE(quitQuestion.empty()) << "showing the page changes nothing";
}

TEST_F(TimePageTest, ColumnsAndControlsDoubleAt192Dpi) {
    // 192 dpi is twice 96, so the fixture's rectangles do not fit here and controls are looked up
    // with doubled ones: the list's {15, 105, 170, 90} becomes {30, 210, 340, 180}. The screen and
    // the context hold the dpi separately and have to agree.
    test.ui.setScreen({480, 640, 192});
    context.dpi = {192, 192};
    std::optional<device::ControlView> list;
    withEditor([&](Hwnd editor) {
        EXPECT_FALSE(test.ui.choose(controlAt(editor, {140, 80, 300, 360}), kTimeCategory));
        list = viewOf(controlAt(editor, {30, 210, 340, 180}));
    });
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rect, (platform::Rect{30, 210, 340, 180}));
    EXPECT_EQ(list->columns[0].width, 220);
    EXPECT_EQ(list->columns[1].width, 116);
}

TEST_F(TimePageTest, LoadShowsTheRulesInReverseWithDaysReadByDigitAndTimesPadded) {
    struct Case {
        std::wstring_view value;
        Rows rows;
    };
    // Each entry goes on top of those before it, so the last one in the value is the top row. Days
    // are matched from 1 upwards along the text: in 71 the 7 is met first and the 1 after it is
    // lost, while 17 gives both days. Text after the last slash is no rule, so "trailing" adds no
    // row.
    const Case cases[] = {
        {L"12345:18:30/135:7:5/", {{L"M-W-F--", L"07:05"}, {L"MTWTF--", L"18:30"}}},
        {L"71:8:0/", {{L"------S", L"08:00"}}},  // digits are read in ascending order only
        {L"17:23:59/", {{L"M-----S", L"23:59"}}},
        {L"1234567:0:00/trailing", {{L"MTWTFSS", L"00:00"}}},
        {L"", {}},
        {L"12345:18:30", {}},  // no "/": no entry
    };
    for (const Case& c : cases) {
        setModeValue(1, L"Switch Time", c.value);
        Rows shown;
        withEditor([&](Hwnd editor) {
            showPage(editor, kTimeCategory);
            shown = rowsOf(editor);
        });
        EXPECT_EQ(shown, c.rows) << std::string(c.value.begin(), c.value.end());
        EXPECT_TRUE(quitQuestion.empty()) << "loading stores nothing";
    }
}

TEST_F(TimePageTest, AddingPutsTheRowOnTopAndWritesEveryRowFromTheTop) {
    setModeValue(1, L"Switch Time", L"12345:18:30/135:7:5/");
    Rows shown;
    std::wstring inMemoryBeforeSave;
    onTimePage([&](Hwnd editor) {
        press(editor, {6, 7});
        setTime(editor, L"22:00");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
        shown = rowsOf(editor);
        inMemoryBeforeSave = modeValue(1, L"Switch Time");
    });
    // An added row shows its time unpadded, 22:0, while loaded ones are padded, 07:05.
    EXPECT_EQ(shown, (Rows{{L"-----SS", L"22:0"}, {L"M-W-F--", L"07:05"}, {L"MTWTF--", L"18:30"}}));
    EXPECT_EQ(inMemoryBeforeSave, L"12345:18:30/135:7:5/") << "the file changes only on save";
    // The value starts with the top row, whereas loading puts the last entry on top, so the two
    // old rules have changed places, and 7:5 is now stored padded.
    EXPECT_EQ(modeValue(1, L"Switch Time"), L"67:22:0/135:07:05/12345:18:30/");
}

TEST_F(TimePageTest, AddingMarksTheModeChanged) {
    // The last argument is the answer given to the unsaved question, here to leave without saving.
    withEditor(
        [&](Hwnd editor) {
            showPage(editor, kTimeCategory);
            press(editor, {1});
            EXPECT_FALSE(test.ui.tap(plus(editor)));
        },
        L"Quit");
    EXPECT_EQ(quitQuestion, ModeEditor::unsavedQuestion);
    EXPECT_EQ(modeValue(1, L"Switch Time"), L"") << "answered Quit: nothing written";
}

TEST_F(TimePageTest, AddingWithNoDayPressedAddsARuleForNoDay) {
    Rows shown;
    onTimePage([&](Hwnd editor) {
        setTime(editor, L"9:03");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
        shown = rowsOf(editor);
    });
    EXPECT_EQ(shown, (Rows{{L"-------", L"9:3"}}));
    // The part before the first colon is empty when no toggle is pressed, and the minute typed as
    // 03 is written as 3.
    EXPECT_EQ(modeValue(1, L"Switch Time"), L":9:3/");
}

TEST_F(TimePageTest, RemovingTakesTheMarkedRowAndWithoutAMarkOnlyRewritesTheRows) {
    struct Case {
        const char* name;
        int markedRow;  // -1: none
        std::wstring stored;
    };
    // Row 0 is the last entry of the stored value, 135:7:5/, so marking it leaves the 12345 rule.
    // Without a mark "-" removes nothing but still writes the rows back, from the top and with
    // padded times.
    const Case cases[] = {
        {"no mark: the rows in their order, the file's reversed", -1, L"135:07:05/12345:18:30/"},
        {"top row marked", 0, L"12345:18:30/"},
        {"bottom row marked", 1, L"135:07:05/"},
    };
    for (const Case& c : cases) {
        setModeValue(1, L"Switch Time", L"12345:18:30/135:7:5/");
        onTimePage([&](Hwnd editor) {
            if (c.markedRow >= 0) {
                EXPECT_FALSE(test.ui.selectRow(rules(editor), c.markedRow));
            }
            EXPECT_FALSE(test.ui.tap(minus(editor)));
        });
        EXPECT_EQ(modeValue(1, L"Switch Time"), c.stored) << c.name;
    }
}

TEST_F(TimePageTest, TheTogglesKeepTheirStateBetweenAdditionsAndAreReleasedWhenAPageIsShown) {
    std::vector<int> afterAdd, afterPage;
    onTimePage([&](Hwnd editor) {
        press(editor, {2, 4});
        setTime(editor, L"6:30");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
        for (int day = 1; day <= 7; ++day)
            afterAdd.push_back(viewOf(toggle(editor, day))->check);
        showPage(editor, 0);
        showPage(editor, kTimeCategory);
        for (int day = 1; day <= 7; ++day)
            afterPage.push_back(viewOf(toggle(editor, day))->check);
        // With the toggles released this rule has no day, and as the newest row it comes first in
        // the value.
        EXPECT_FALSE(test.ui.tap(plus(editor)));  // the picker kept its time
    });
    using platform::BST_CHECKED;
    using platform::BST_UNCHECKED;
    EXPECT_EQ(afterAdd, (std::vector<int>{BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED, BST_UNCHECKED,
                                          BST_UNCHECKED, BST_UNCHECKED}));
    EXPECT_EQ(afterPage, std::vector<int>(7, BST_UNCHECKED));
    EXPECT_EQ(modeValue(1, L"Switch Time"), L":6:30/24:6:30/");
}

TEST_F(TimePageTest, AFlagOtherThanOneEmptiesTheListButNotTheStoredRules) {
    setModeValue(1, L"Switch Time", L"12345:18:30/135:7:5/");
    Rows whileUnchecked, checkedAgain;
    std::wstring storedWhileUnchecked;
    bool listEnabled = true;
    onTimePage([&](Hwnd editor) {
        // Unchecking empties the rows without touching the stored value, and checking again does
        // not reload them. The value is written from the rows at an addition or removal, so the
        // Save below still keeps both old rules, and the "+" after it replaces them with the
        // single new one.
        EXPECT_FALSE(test.ui.check(enableBox(editor), platform::BST_UNCHECKED));
        whileUnchecked = viewOf(controlAt(editor, {15, 105, 170, 90}))->rows;
        listEnabled = viewOf(controlAt(editor, {15, 105, 170, 90}))->enabled;
        EXPECT_FALSE(test.ui.check(enableBox(editor), platform::BST_CHECKED));
        checkedAgain = rowsOf(editor);
        tap(editor, L"Save");
        storedWhileUnchecked = modeValue(1, L"Switch Time");
        press(editor, {3});
        setTime(editor, L"12:15");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
    });
    EXPECT_TRUE(whileUnchecked.empty());
    EXPECT_FALSE(listEnabled);
    EXPECT_TRUE(checkedAgain.empty()) << "the rows come back only when the mode is loaded again";
    EXPECT_EQ(storedWhileUnchecked, L"12345:18:30/135:7:5/");
    EXPECT_EQ(modeValue(1, L"Switch Time"), L"3:12:15/") << "only what the rows show is written";

    // The stored value is 3:12:15/ by now, so the empty list comes from the flag: 2 hides the
    // rules as an unchecked box does but leaves the list enabled.
    setModeValue(1, L"EnableProgrammedSwitches", L"2");
    Rows withFlagTwo;
    bool enabledWithTwo = false;
    withEditor([&](Hwnd editor) {
        showPage(editor, kTimeCategory);
        withFlagTwo = rowsOf(editor);
        enabledWithTwo = viewOf(rules(editor))->enabled;
    });
    EXPECT_TRUE(withFlagTwo.empty());
    EXPECT_TRUE(enabledWithTwo);
}

TEST_F(TimePageTest, AnotherModeShowsItsOwnRules) {
    setModeValue(1, L"Switch Time", L"1:8:00/");
    setModeValue(3, L"Switch Time", L"7:10:30/");
    Rows first, third;
    withEditor([&](Hwnd editor) {
        showPage(editor, kTimeCategory);
        first = rowsOf(editor);
        // Position 2 is mode 3; its row replaces the one from mode 1 and is not added to it.
        chooseMode(editor, 2);
        third = rowsOf(editor);
    });
    EXPECT_EQ(first, (Rows{{L"M------", L"08:00"}}));
    EXPECT_EQ(third, (Rows{{L"------S", L"10:30"}}));
}

TEST_F(TimePageTest, ARuleBeyondWhatTheSchedulerHoldsIsRefusedWithAMessage) {
    const std::wstring seven = L"1:1:0/2:2:0/3:3:0/4:4:0/5:5:0/6:6:0/7:7:0/";
    setModeValue(1, L"Switch Time", seven);
    std::wstring told;
    std::size_t rows = 0;
    // The first step taps "+", which brings up the message, and the second takes its text into
    // told and answers it. A question at Quit would need a third step, so a stepsRun of 2 shows
    // that the refused rule did not mark the mode as changed.
    script({[&](Hwnd editor) {
                showPage(editor, kTimeCategory);
                press(editor, {1});
                EXPECT_FALSE(test.ui.tap(plus(editor)));
                rows = rowsOf(editor).size();
                tap(editor, L"Quit");
            },
            answer(&told, L"Yes")});
    showEditor();
    EXPECT_EQ(told, TimePage::tooManyRulesMessage);
    EXPECT_EQ(rows, 7u);
    EXPECT_EQ(stepsRun, 2u) << "nothing to save was left: Quit asked nothing";
    EXPECT_EQ(modeValue(1, L"Switch Time"), seven);

    // Six rules take a seventh.
    setModeValue(1, L"Switch Time", L"1:1:0/2:2:0/3:3:0/4:4:0/5:5:0/6:6:0/");
    onTimePage([&](Hwnd editor) {
        press(editor, {7});
        setTime(editor, L"7:00");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
    });
    // The new rule comes first and unpadded; the six loaded ones follow from last to first,
    // padded, so 6:6:0 has become 6:06:00.
    EXPECT_EQ(modeValue(1, L"Switch Time"), L"7:7:0/6:06:00/5:05:00/4:04:00/3:03:00/2:02:00/1:01:00/");
}

TEST_F(TimePageTest, TranslatedDayNamesGiveOneCharacterCaptionsThatReadBackByPosition) {
    // "Lundi" is cut to its initial; "-" and an empty entry would misread: they give the initial.
    useLanguage("\t<Monday : Lundi>\r\n\t<Wednesday : Mercredi>\r\n\t<Friday : ->\r\n\t<Sunday : D>\r\n"
                "\t<Days : Jours>\r\n\t<Time : Heure>\r\n");
    // Days without a translation keep their English initial, so Tuesday, Thursday and Saturday
    // show T, T and S. A caption of "-" would look like a day that is not pressed, which is why
    // Friday falls back to F.
    setModeValue(1, L"Switch Time", L"1357:8:0/");
    std::wstring captions;
    Rows shown;
    std::vector<std::wstring> columns;
    onTimePage([&](Hwnd editor) {
        for (int day = 1; day <= 7; ++day)
            captions += viewOf(toggle(editor, day))->text;
        const auto list = viewOf(rules(editor));
        for (const auto& column : list->columns)
            columns.push_back(column.title);
        press(editor, {1, 5, 7});
        setTime(editor, L"18:45");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
        shown = rowsOf(editor);
    });
    EXPECT_EQ(captions, L"LTMTFSD");
    EXPECT_EQ(columns, (std::vector<std::wstring>{L"Jours", L"Heure"}));
    // Row text turns back into digits by position and not by letter: L---F-D has marks at 1, 5 and
    // 7, which gives 157, so captions may repeat, as T does.
    EXPECT_EQ(shown, (Rows{{L"L---F-D", L"18:45"}, {L"L-M-F-D", L"08:00"}}));
    EXPECT_EQ(modeValue(1, L"Switch Time"), L"157:18:45/1357:08:00/");
}

}  // namespace
}  // namespace cwx::test
