// The "Calendar" page of the mode editor: the calendar rules of a mode as rows of mode, busy
// status and category, written back as "Calendar Rule" at every addition and removal.
#include "EditorFixture.h"

#include "ui/editor/CalendarPage.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using Rows = std::vector<std::vector<std::wstring>>;

// Position of the Calendar page in the editor's category list, counted from 0, as showPage passes
// it to the list.
constexpr int kCalendarCategory = 10;

// Finds the page's controls by where they stand at 96 DPI, so moving a control on the page means
// changing its rectangle here too. The finders go through pageControl, which looks only at visible
// controls and records a failure when none matches, so the Calendar page must be on show before
// one of them is called.
class CalendarPageTest : public EditorFixture {
protected:
    // The editor opens on mode 1, so tests can put their rules into that mode's file and need not
    // choose a mode first.
    CalendarPageTest() { setGlobal(L"DefaultMode", L"1"); }

    Hwnd modes(Hwnd editor) { return pageControl(editor, {15, 80, 65, 120}); }
    Hwnd statuses(Hwnd editor) { return pageControl(editor, {85, 80, 70, 120}); }
    Hwnd categories(Hwnd editor) { return pageControl(editor, {160, 80, 65, 120}); }
    Hwnd rules(Hwnd editor) { return pageControl(editor, {15, 105, 190, 90}); }
    Hwnd plus(Hwnd editor) { return pageControl(editor, {207, 140, 22, 20}); }
    Hwnd minus(Hwnd editor) { return pageControl(editor, {207, 170, 22, 20}); }
    Hwnd keyboard(Hwnd editor) { return pageControl(editor, {206, 105, 24, 20}); }
    Rows rowsOf(Hwnd editor) { return viewOf(rules(editor))->rows; }

    // Picks an entry by its text, because the driver takes a position: "Tentative" in the status
    // list becomes 3, with the empty entry counted as 0. A missing entry fails the test, but the
    // ASSERT leaves only this helper and the caller's next steps still run.
    void choose(Hwnd combo, std::wstring_view entry) {
        auto view = viewOf(combo);
        auto found = std::find(view->entries.begin(), view->entries.end(), entry);
        ASSERT_NE(found, view->entries.end()) << std::string(entry.begin(), entry.end());
        EXPECT_FALSE(test.ui.choose(combo, int(found - view->entries.begin())));
    }
    // Clears the category field and types the text, as a person does.
    void typeCategory(Hwnd editor, std::wstring_view text) {
        // The first tap puts the focus into the field, where the typed characters have to go.
        EXPECT_FALSE(test.ui.tap(categories(editor)));
        EXPECT_FALSE(test.ui.tap(categories(editor)));  // the second tap closes the drop-down
        // One backspace for each character now in the field, so "Gym" gets three and an empty
        // field none.
        EXPECT_FALSE(test.ui.type(std::wstring(test.ui.text(categories(editor)).size(), L'\b')));
        EXPECT_FALSE(test.ui.type(text));
    }
    // Saves after the actions, because modeValue reads the mode's file and would otherwise still
    // find the old rules there. Quitting is left to withEditor, which finds nothing unsaved after
    // this.
    void onCalendarPage(const std::function<void(Hwnd)>& act) {
        withEditor([&](Hwnd editor) {
            showPage(editor, kCalendarCategory);
            act(editor);
            tap(editor, L"Save");
        });
    }
    // All the appointments share the same hour, as only their categories matter to the page. The
    // text may hold several names separated by commas, or be empty.
    void addAppointment(std::wstring categories) {
        platform::Appointment appointment;
        appointment.start = {2024, 3, 1, 9, 0, 0, 5};
        appointment.end = {2024, 3, 1, 10, 0, 0, 5};
        appointment.categories = std::move(categories);
        test.calendar.appointments.push_back(appointment);
    }
};

// The category list is gathered from the appointments: names are split at the commas, and a name
// is left out when an entry already listed begins with it, whatever the case. The four
// appointments therefore give Work, Personal and Business after the empty entry, while "work" and
// "Bus" add nothing.
TEST_F(CalendarPageTest, ShowsItsControlsWithTheModesStatusesAndTheCalendarsCategories) {
    addAppointment(L"Work, Personal");
    addAppointment(L"");
    addAppointment(L"Business, work");  // "work": "Work" begins with it
    addAppointment(L"Bus");             // "Business" begins with it
    std::vector<device::ControlView> page;
    // The views are copied while the editor is open, since withEditor has already quit it by the
    // time the checks run.
    std::optional<device::ControlView> first, frame;
    withEditor([&](Hwnd editor) {
        showPage(editor, kCalendarCategory);
        page = pageControls(editor);
        first = test.ui.controls(editor).front();
        frame = viewOf(groupBox(editor));
    });
    // Stops here on a wrong count, because the checks below index the controls up to 6 in creation
    // order.
    ASSERT_EQ(page.size(), 7u);
    EXPECT_EQ(first->handle, page[0].handle) << "the page's mode list is the editor's first control";
    EXPECT_EQ(frame->rect, (platform::Rect{5, 60, 230, 145}));

    EXPECT_EQ(page[0].style, 0x50210003u);
    EXPECT_EQ(page[0].entries, (std::vector<std::wstring>{L"Mute", L"Quiet", L"Normal", L"Loud", L"Soft"}));
    EXPECT_EQ(page[0].selection, 0);
    EXPECT_EQ(page[1].rect, (platform::Rect{85, 80, 70, 120}));
    EXPECT_EQ(page[1].entries, (std::vector<std::wstring>{L"", L"Busy", L"Free", L"Tentative", L"Out of office"}));
    EXPECT_EQ(page[1].selection, 0);
    EXPECT_EQ(page[2].rect, (platform::Rect{160, 80, 65, 120}));
    EXPECT_EQ(page[2].style, 0x50210002u);
    EXPECT_EQ(page[2].entries, (std::vector<std::wstring>{L"", L"Work", L"Personal", L"Business"}));
    // The mode and status lists start on their first entry, but the category field starts with
    // none chosen, as it also takes typed text.
    EXPECT_EQ(page[2].selection, -1);
    EXPECT_EQ(page[2].limit, CalendarPage::maxCategory);
    EXPECT_EQ(page[3].className, L"SysListView32");
    EXPECT_EQ(page[3].style, 0x50818201u);
    ASSERT_EQ(page[3].columns.size(), 3u);
    EXPECT_EQ(page[3].columns[0].title, L"Mode");
    EXPECT_EQ(page[3].columns[0].width, 60);
    EXPECT_EQ(page[3].columns[1].title, L"Status");
    EXPECT_EQ(page[3].columns[1].width, 58);
    EXPECT_EQ(page[3].columns[2].title, L"Category");
    EXPECT_EQ(page[3].columns[2].width, 70);
    EXPECT_EQ(page[4].text, L"+");
    EXPECT_EQ(page[4].rect, (platform::Rect{207, 140, 22, 20}));
    EXPECT_EQ(page[5].text, L"-");
    EXPECT_EQ(page[5].rect, (platform::Rect{207, 170, 22, 20}));
    EXPECT_EQ(page[6].text, L"abc");
    EXPECT_EQ(page[6].rect, (platform::Rect{206, 105, 24, 20}));
    // Quit asks only when something is unsaved, so an empty question proves that showing the page
    // did not change the mode.
    EXPECT_TRUE(quitQuestion.empty());
}

// A rule is stored as mode, status and category with ":" between them and "/" after them. The
// status numbers are not positions in the status list: 0 is Free, 1 Tentative, 2 Busy, 3 and 4 Out
// of office, and -1 the empty entry that stands for any status.
TEST_F(CalendarPageTest, LoadShowsTheRulesInReverseWithNamesAndStatusLabels) {
    struct Case {
        std::wstring_view value;
        Rows rows;
    };
    // The last two values show how the text is cut. In "5:2:Work:Late/rest" only the first two
    // colons separate fields, so the category keeps its own colon, and "rest" is dropped because
    // no "/" closes it. "2:2:Work" has no "/" at all and so gives no row.
    const Case cases[] = {
        {L"2:2:Work/3:-1:/", {{L"Normal", L"", L""}, {L"Quiet", L"Busy", L"Work"}}},
        {L"1:0:a/1:1:b/1:3:c/1:4:d/", {{L"Mute", L"Out of office", L"d"}, {L"Mute", L"Out of office", L"c"},
                                       {L"Mute", L"Tentative", L"b"}, {L"Mute", L"Free", L"a"}}},
        {L"1:7:x/", {{L"Mute", L"7", L"x"}}},            // no entry at position 7: the text itself
        {L"9:2:Work/", {{L"9", L"Busy", L"Work"}}},      // no mode 9 listed: the text itself
        {L"4:Gym/", {{L"Loud", L"", L"Gym"}}},           // no second ":"
        {L"4/", {{L"", L"", L""}}},                      // no ":" at all
        {L"5:2:Work:Late/rest", {{L"Soft", L"Busy", L"Work:Late"}}},
        {L"2:2:Work", {}},
    };
    for (const Case& c : cases) {
        // The rules have to be in the file before the editor opens, so each case gets an editor of
        // its own.
        setModeValue(1, L"Calendar Rule", c.value);
        Rows shown;
        withEditor([&](Hwnd editor) {
            showPage(editor, kCalendarCategory);
            shown = rowsOf(editor);
        });
        EXPECT_EQ(shown, c.rows) << std::string(c.value.begin(), c.value.end());
        EXPECT_TRUE(quitQuestion.empty());
    }
}

// Minus writes the whole list anew from the texts of its rows, from top to bottom, even when no
// row is marked. Because loading shows the rules in reverse, one such rewrite turns their order
// round, and a status survives only as far as its label can be turned back into a number.
TEST_F(CalendarPageTest, RemovingRewritesTheRowsWithStatusNumbersOfTheTable) {
    struct Case {
        const char* name;
        std::wstring_view value;
        int markedRow;
        std::wstring stored;
    };
    // In the last case the rows from the top are 1:0, 3:-1 and 2:2:Work. Row 1 is the middle one,
    // so 1:0 and 2:2:Work remain, in that order. A status of 4 comes back as 3 because both show
    // "Out of office", and 7 becomes -1 because the shown text "7" is no status label.
    const Case cases[] = {
        {"no mark: reversed", L"2:2:Work/3:-1:/", -1, L"3:-1:/2:2:Work/"},
        {"a status of 4 is written as 3", L"1:4:d/", -1, L"1:3:d/"},
        {"an unknown status becomes any", L"1:7:x/", -1, L"1:-1:x/"},
        {"the marked row goes", L"2:2:Work/3:-1:/1:0:/", 1, L"1:0:/2:2:Work/"},
    };
    for (const Case& c : cases) {
        setModeValue(1, L"Calendar Rule", c.value);
        onCalendarPage([&](Hwnd editor) {
            // A marked row of -1 leaves the list without a mark, so minus only rewrites it.
            if (c.markedRow >= 0) {
                EXPECT_FALSE(test.ui.selectRow(rules(editor), c.markedRow));
            }
            EXPECT_FALSE(test.ui.tap(minus(editor)));
        });
        EXPECT_EQ(modeValue(1, L"Calendar Rule"), c.stored) << c.name;
    }
}

// Two rows are added above a loaded one, the first with a listed category and the second with a
// typed one. Each goes to the top, so the last one added is stored first: Normal with the empty
// status gives 3:-1, and Soft with Tentative gives 5:1.
TEST_F(CalendarPageTest, AddingPutsTheComposedRowOnTopAndStoresEveryRow) {
    addAppointment(L"Holiday");
    setModeValue(1, L"Calendar Rule", L"2:2:Work/");
    Rows shown;
    std::wstring beforeSave;
    onCalendarPage([&](Hwnd editor) {
        choose(modes(editor), L"Soft");
        choose(statuses(editor), L"Tentative");
        choose(categories(editor), L"Holiday");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
        choose(modes(editor), L"Normal");
        choose(statuses(editor), L"");
        typeCategory(editor, L"Gym Class");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
        shown = rowsOf(editor);
        // Read from the file while the editor is still open: plus changes only the mode being
        // edited, and the file keeps the old rules until Save.
        beforeSave = modeValue(1, L"Calendar Rule");
    });
    EXPECT_EQ(shown, (Rows{{L"Normal", L"", L"Gym Class"}, {L"Soft", L"Tentative", L"Holiday"}, {L"Quiet", L"Busy", L"Work"}}));
    EXPECT_EQ(beforeSave, L"2:2:Work/");
    EXPECT_EQ(modeValue(1, L"Calendar Rule"), L"3:-1:Gym Class/5:1:Holiday/2:2:Work/");
}

TEST_F(CalendarPageTest, AddingMarksTheModeChangedAndTheKeyboardButtonDoesNot) {
    // Both flags start as the opposite of what is expected, so a check cannot pass just because
    // the editor's step never ran.
    bool shownAfterFirstTap = false, shownAfterSecondTap = true;
    Hwnd focused = 0, field = 0;
    withEditor([&](Hwnd editor) {
        showPage(editor, kCalendarCategory);
        EXPECT_FALSE(test.ui.tap(keyboard(editor)));
        shownAfterFirstTap = test.ui.inputPanelShown();
        focused = test.ui.focus();
        field = categories(editor);
        EXPECT_FALSE(test.ui.tap(keyboard(editor)));
        shownAfterSecondTap = test.ui.inputPanelShown();
    });
    EXPECT_TRUE(shownAfterFirstTap);
    EXPECT_EQ(focused, field) << "the typing goes to the category field";
    EXPECT_FALSE(shownAfterSecondTap);
    EXPECT_TRUE(quitQuestion.empty()) << "the keyboard is no change";

    // Leaves without saving on purpose. Plus with nothing chosen still adds a row, so Quit must
    // ask about the unsaved mode, and the question is answered with "Quit".
    withEditor(
        [&](Hwnd editor) {
            showPage(editor, kCalendarCategory);
            EXPECT_FALSE(test.ui.tap(plus(editor)));
        },
        L"Quit");
    EXPECT_EQ(quitQuestion, ModeEditor::unsavedQuestion);
}

// Rows hold mode names, so writing them back means finding the number by name. "Work Late" is mode
// 2 and begins with "Work", the name of mode 3; a match on the beginning alone would store the
// loaded rule 3:2 as 2:2.
TEST_F(CalendarPageTest, AModeIsWrittenWithTheNumberOfTheModeOfThatExactName) {
    nameMode(2, L"Work Late");
    nameMode(3, L"Work");
    setModeValue(1, L"Calendar Rule", L"3:2:/");
    Rows shown;
    onCalendarPage([&](Hwnd editor) {
        shown = rowsOf(editor);
        choose(modes(editor), L"Work Late");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
    });
    EXPECT_EQ(shown, (Rows{{L"Work", L"Busy", L""}}));
    EXPECT_EQ(modeValue(1, L"Calendar Rule"), L"2:-1:/3:2:/");
}

// A mode without a name is left out of the mode list, so from there on a position no longer gives
// the mode's number. Normal stands at position 1, and counting from it would store mode 2 instead
// of 3.
TEST_F(CalendarPageTest, ListPositionsKeepTheirModeNumbersAcrossAnUnnamedMode) {
    nameMode(2, L"");
    setModeValue(1, L"Calendar Rule", L"4:0:/2:1:Old/");
    Rows shown;
    std::vector<std::wstring> names;
    onCalendarPage([&](Hwnd editor) {
        names = viewOf(modes(editor))->entries;
        shown = rowsOf(editor);
        choose(modes(editor), L"Normal");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
    });
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Mute", L"Normal", L"Loud", L"Soft"}));
    EXPECT_EQ(shown, (Rows{{L"2", L"Tentative", L"Old"}, {L"Loud", L"Free", L""}}));
    // Normal is mode 3; the rule for the unnamed mode 2 keeps its number instead of becoming 0.
    EXPECT_EQ(modeValue(1, L"Calendar Rule"), L"3:-1:/2:1:Old/4:0:/");
}

// The labels are matched in the language they are shown in. "Pris" and "Libre" have to become 2
// and 0 again when minus rewrites the rows; compared with the English labels they would be unknown
// and stored as -1. Labels without a translation stay as they are.
TEST_F(CalendarPageTest, TranslatedStatusLabelsAreShownAndReadBack) {
    test.files.put(std::wstring(kFolder) + L"\\CWXLang\\CWXLang.txt",
                   "<Lang>\r\n\t<Busy : Pris>\r\n\t<Free : Libre>\r\n\t<Mode : Profil>\r\n</Lang>\r\n");
    setModeValue(1, L"Calendar Rule", L"2:2:/2:0:/");
    Rows shown;
    std::vector<std::wstring> statusEntries;
    std::wstring firstColumn;
    onCalendarPage([&](Hwnd editor) {
        shown = rowsOf(editor);
        statusEntries = viewOf(statuses(editor))->entries;
        firstColumn = viewOf(rules(editor))->columns[0].title;
        EXPECT_FALSE(test.ui.tap(minus(editor)));
    });
    EXPECT_EQ(statusEntries, (std::vector<std::wstring>{L"", L"Pris", L"Libre", L"Tentative", L"Out of office"}));
    EXPECT_EQ(firstColumn, L"Profil");
    EXPECT_EQ(shown, (Rows{{L"Quiet", L"Libre", L""}, {L"Quiet", L"Pris", L""}}));
    EXPECT_EQ(modeValue(1, L"Calendar Rule"), L"2:0:/2:2:/");
}

// Clearing the enable box empties the list, and checking it again does not bring the rows back.
// The stored rules stay untouched until plus or minus writes the rows then shown, so Save alone
// keeps both old rules, while the following plus replaces them with the single row 4:-1.
TEST_F(CalendarPageTest, AFlagOtherThanOneEmptiesTheListAndPlusThenStoresOnlyTheNewRow) {
    setModeValue(1, L"Calendar Rule", L"2:2:Work/3:-1:/");
    Rows whileUnchecked, checkedAgain;
    std::wstring storedWhileUnchecked;
    onCalendarPage([&](Hwnd editor) {
        EXPECT_FALSE(test.ui.check(enableBox(editor), platform::BST_UNCHECKED));
        // Looks the list up with controlAt because rowsOf finds it only while it is visible.
        whileUnchecked = viewOf(controlAt(editor, {15, 105, 190, 90}))->rows;
        EXPECT_FALSE(test.ui.check(enableBox(editor), platform::BST_CHECKED));
        checkedAgain = rowsOf(editor);
        // This extra Save shows what is stored before plus is tapped; onCalendarPage saves once
        // more at the end.
        tap(editor, L"Save");
        storedWhileUnchecked = modeValue(1, L"Calendar Rule");
        choose(modes(editor), L"Loud");
        EXPECT_FALSE(test.ui.tap(plus(editor)));
    });
    EXPECT_TRUE(whileUnchecked.empty());
    EXPECT_TRUE(checkedAgain.empty());
    EXPECT_EQ(storedWhileUnchecked, L"2:2:Work/3:-1:/");
    EXPECT_EQ(modeValue(1, L"Calendar Rule"), L"4:-1:/");
}

TEST_F(CalendarPageTest, TypingACategoryStopsAtWhatARuleKeeps) {
    // Has to stay longer than maxCategory, as otherwise substr returns the whole text and no cut
    // is tested.
    const std::wstring typed(60, L'x');
    std::wstring field;
    onCalendarPage([&](Hwnd editor) {
        typeCategory(editor, typed);
        field = test.ui.text(categories(editor));
        EXPECT_FALSE(test.ui.tap(plus(editor)));
    });
    EXPECT_EQ(field, typed.substr(0, CalendarPage::maxCategory));
    EXPECT_EQ(modeValue(1, L"Calendar Rule"), L"1:-1:" + typed.substr(0, CalendarPage::maxCategory) + L"/")
        << "what the field shows is what is stored";
}

// A "/" ends a rule, so a category holding one could not be read back: "1:-1:Work/Home/" would
// load as a rule for "Work" and another made of "Home", which has no colon and shows as an empty
// row.
TEST_F(CalendarPageTest, ACategoryThatWouldBreakTheRuleIsRefusedWithAMessage) {
    for (std::wstring_view category : {L"Work/Home", L"a>b"}) {
        setModeValue(1, L"Calendar Rule", L"2:2:Work/");
        std::wstring told;
        std::size_t rows = 0;
        // Scripted directly, because the second step of withEditor answers the question on
        // quitting, while here the second dialog is the message that opens during the tap on plus.
        script({[&](Hwnd editor) {
                    showPage(editor, kCalendarCategory);
                    typeCategory(editor, category);
                    EXPECT_FALSE(test.ui.tap(plus(editor)));
                    rows = rowsOf(editor).size();
                    tap(editor, L"Quit");
                },
                answer(&told, L"Yes")});
        showEditor();
        const std::string name(category.begin(), category.end());
        EXPECT_EQ(told, CalendarPage::badCategoryMessage) << name;
        EXPECT_EQ(rows, 1u) << name;
        // The editor and the message are the two steps. A question on quitting would be a third.
        EXPECT_EQ(stepsRun, 2u) << name << ": nothing left to save, Quit asked nothing";
        EXPECT_EQ(modeValue(1, L"Calendar Rule"), L"2:2:Work/") << name;
    }
}

// Changing the mode reloads the rows but leaves the status and category being composed as they
// are, so the same rule can be added to several modes without entering it again.
TEST_F(CalendarPageTest, AnotherModeShowsItsOwnRulesAndTheListsKeepTheirChoice) {
    setModeValue(1, L"Calendar Rule", L"2:2:Work/");
    setModeValue(4, L"Calendar Rule", L"1:0:/");
    Rows first, fourth;
    // Starts at -2, which is neither a position nor the -1 of a list without a choice.
    int status = -2;
    std::wstring category;
    withEditor([&](Hwnd editor) {
        showPage(editor, kCalendarCategory);
        first = rowsOf(editor);
        choose(statuses(editor), L"Free");
        typeCategory(editor, L"Gym");
        // Position 3 is mode 4, as the list counts from 0.
        chooseMode(editor, 3);
        fourth = rowsOf(editor);
        status = viewOf(statuses(editor))->selection;
        category = test.ui.text(categories(editor));
    });
    EXPECT_EQ(first, (Rows{{L"Quiet", L"Busy", L"Work"}}));
    EXPECT_EQ(fourth, (Rows{{L"Mute", L"Free", L""}}));
    EXPECT_EQ(status, 2);
    EXPECT_EQ(category, L"Gym");
}

}  // namespace
}  // namespace cwx::test
