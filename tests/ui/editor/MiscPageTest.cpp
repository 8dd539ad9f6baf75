/*
 * Checks the page that sets a mode's program, sound, phone number and screen state. The program
 * and sound lists hold just the current path; choosing that entry closes the list and opens the
 * file picker, so most tests script a chain of dialogs that run inside one another. The steps have
 * to be given in the order in which the dialogs open. Results are read from the mode file after
 * Save, and a question recorded on quitting shows that something was left unsaved.
 */
#include "EditorFixture.h"
#include "ui/FilePicker.h"
#include "ui/editor/MiscPage.h"

namespace cwx::test {
namespace {

using platform::Hwnd;

// Position of the page in the category list, counted from 0.
constexpr int kMisc = 8;

// The page's controls in creation order.
enum Control {
    // The values are indexes into pageOf, so their order has to follow the page's creation order.
    // A control added to the page needs its place here and a higher count in pageOf.
    ProgramList,
    ProgramTest,
    CallLabel,
    NumberField,
    KeyboardButton,
    PlayLabel,
    SoundList,
    SoundTest,
    ScreenLabel,
    ScreenList
};

// The Misc page of mode 1, with the file picker over \Windows holding a program, a shortcut
// and a sound.
class MiscPageTest : public EditorFixture {
protected:
    // The files are written with capitals while the page stores paths in lower case, so the tests
    // also see that conversion: \Windows\Calc.exe is expected as \windows\calc.exe.
    MiscPageTest() {
        setGlobal(L"DefaultMode", L"1");
        test.files.createDirectory(L"\\Windows");
        test.files.put(L"\\Windows\\Calc.exe", "program");
        test.files.put(L"\\Windows\\Notes.lnk", "#shortcut");
        test.files.put(L"\\Windows\\Ring.wav", "RIFF");
        installFilePicker(context);
    }
    // The page's ten controls, shown or not.
    std::vector<device::ControlView> pageOf(Hwnd editor) {
        // The program list is recognised by its rectangle and taken as the first of ten controls
        // in a row. The bound i + 10 keeps the copied range inside the list, and the result is
        // empty when no such control is found.
        auto all = test.ui.controls(editor);
        for (std::size_t i = 0; i + 10 <= all.size(); ++i)
            if (all[i].rect == platform::Rect{20, 83, 175, 20})
                return {all.begin() + std::ptrdiff_t(i), all.begin() + std::ptrdiff_t(i) + 10};
        return {};
    }
    // Reads the controls afresh at each call and indexes them unchecked, so the editor has to be
    // open with the page's controls created.
    Hwnd control(Hwnd editor, Control which) { return pageOf(editor)[std::size_t(which)].handle; }
    // Does not show the page first: its controls exist and are filled while another page is on
    // view, which is why pageOf takes hidden ones too.
    std::vector<device::ControlView> loaded() {
        std::vector<device::ControlView> page;
        withEditor([&](Hwnd editor) { page = pageOf(editor); });
        return page;
    }
    // In the picker: expands \ and \Windows, taps the file (none: taps nothing) and presses the button.
    Step pick(std::wstring file, std::wstring_view button) {
        // Captures the file and button by value, because the step runs long after pick has
        // returned.
        return [this, file, button](Hwnd picker) {
            Hwnd tree = controlsOfKind(picker, platform::ControlKind::TreeView).front().handle;
            for (std::wstring_view path : {L"\\", L"\\/Windows"}) {
                // The rows are read again for each path, since \Windows can only be found once its
                // parent has been expanded.
                auto rows = viewOf(tree)->treeRows;
                for (const auto& row : rows)
                    if (row.path == path && !row.expanded) {
                        EXPECT_FALSE(test.ui.expandItem(tree, row.item).has_value());
                    }
            }
            auto rows = viewOf(tree)->treeRows;
            // Tree paths join their parts with "/" below the root "\", so Calc.exe is looked for
            // as "\/Windows/Calc.exe". A file the tree does not list is simply not tapped, and the
            // button is pressed all the same.
            for (const auto& row : rows)
                if (!file.empty() && row.path == L"\\/Windows/" + file) {
                    EXPECT_FALSE(test.ui.clickItem(tree, row.item).has_value());
                }
            tap(picker, button);
        };
    }
    // Opens the editor on the Misc page, does `act` (which may open the picker and questions,
    // run by the further steps), saves when asked and quits.
    void run(const std::function<void(Hwnd editor)>& act, std::vector<Step> further, bool save = true) {
        // The step may hold act by reference because showEditor runs the whole script before run
        // returns. With save set to false a change stays unsaved, and Quit then reveals it by
        // asking.
        std::vector<Step> steps{[&, save](Hwnd editor) {
            showPage(editor, kMisc);
            act(editor);
            if (save)
                tap(editor, L"Save");
            tap(editor, L"Quit");
        }};
        // The further steps follow the editor's own, as their dialogs open while it is still
        // running. The answer for quitting comes last and goes unused when nothing is asked.
        steps.insert(steps.end(), further.begin(), further.end());
        steps.push_back(answer(&quitQuestion, L"Quit"));
        script(std::move(steps));
        showEditor();
    }
};

TEST_F(MiscPageTest, TheControlsStandWhereTheyShould) {
    std::vector<device::ControlView> page;
    std::optional<device::ControlView> frame;
    withEditor([&](Hwnd editor) {
        showPage(editor, kMisc);
        page = pageControls(editor);
        frame = viewOf(groupBox(editor));
    });
    ASSERT_EQ(page.size(), 10u);
    EXPECT_EQ(frame->rect.height, 130);
    const ExpectedControl expected[] = {
        {L"COMBOBOX", L"", 0x50210003, {20, 83, 175, 20}}, {L"Button", L">", 0x50010000, {200, 83, 20, 20}},
        {L"Static", L"Call", 0x50000000, {20, 109, 50, 15}}, {L"Edit", L"", 0x50810081, {80, 107, 90, 20}},
        {L"Button", L"abc", 0x50010000, {190, 107, 30, 20}}, {L"Static", L"Play", 0x50000000, {20, 134, 50, 15}},
        {L"COMBOBOX", L"", 0x50210003, {80, 132, 140, 20}}, {L"Button", L">", 0x50010000, {200, 156, 20, 20}},
        {L"Static", L"Screen", 0x50000000, {20, 156, 50, 15}}, {L"COMBOBOX", L"", 0x50210003, {80, 156, 110, 120}},
    };
    expectControls(page, expected);
    EXPECT_EQ(page[NumberField].limit, MiscPage::maxNumber);
    EXPECT_EQ(page[ScreenList].entries, (std::vector<std::wstring>{L"Screen Off", L"Screen On", L"Portrait",
                                                                   L"Landscape Left", L"Landscape Right", L"No Change"}));
}

// An empty screen value selects the last entry, "No Change" at position 5, while a number outside
// the list such as 8 selects nothing. The paths and the number appear exactly as stored.
TEST_F(MiscPageTest, LoadingShowsThePathsTheNumberAndTheScreen) {
    struct Case {
        const wchar_t* screen;
        int selection;
    } cases[] = {{L"", 5}, {L"0", 0}, {L"4", 4}, {L"8", -1}};
    for (const Case& c : cases) {
        setModeValue(1, L"ScreenState", c.screen);
        setModeValue(1, L"ProgramToRun", L"\\windows\\calc.exe");
        setModeValue(1, L"ModeSound", L"");
        setModeValue(1, L"PhoneNumber", L"+49 170 1234");
        auto page = loaded();
        ASSERT_EQ(page.size(), 10u);
        EXPECT_EQ(page[ScreenList].selection, c.selection) << std::wstring_view(c.screen).size();
        EXPECT_EQ(page[ProgramList].entries, std::vector<std::wstring>{L"\\windows\\calc.exe"});
        EXPECT_EQ(page[ProgramList].selection, 0);
        EXPECT_EQ(page[SoundList].entries, std::vector<std::wstring>{L""}) << "an empty path is still the one entry";
        EXPECT_EQ(page[SoundList].selection, 0);
        EXPECT_EQ(page[NumberField].text, L"+49 170 1234");
        EXPECT_TRUE(quitQuestion.empty());
    }
}

TEST_F(MiscPageTest, ClosingAListOpensThePickerAndTheChosenFileIsStored) {
    std::vector<std::wstring> programShown, soundShown;
    run(
        [&](Hwnd editor) {
            // The list's single entry is chosen again; it is the closing of the list that opens
            // the picker, not a changed selection.
            test.ui.choose(control(editor, ProgramList), 0);
            test.ui.choose(control(editor, SoundList), 0);
            programShown = viewOf(control(editor, ProgramList))->entries;
            soundShown = viewOf(control(editor, SoundList))->entries;
        },
        {pick(L"Calc.exe", L"Select"), pick(L"Ring.wav", L"Select")});
    EXPECT_EQ(programShown, std::vector<std::wstring>{L"\\windows\\calc.exe"});
    EXPECT_EQ(soundShown, std::vector<std::wstring>{L"\\windows\\ring.wav"});
    EXPECT_EQ(modeValue(1, L"ProgramToRun"), L"\\windows\\calc.exe");
    EXPECT_EQ(modeValue(1, L"ModeSound"), L"\\windows\\ring.wav");
}

// The picks run in the order of the choices: the program list is offered the sound, the sound list
// the program, and the program list then the shortcut. Both paths start empty, so there is nothing
// to remove and no question comes between the pickers to take a step meant for the next one.
TEST_F(MiscPageTest, EachListAsksForItsKindOfFile) {
    setModeValue(1, L"ProgramToRun", L"");
    setModeValue(1, L"ModeSound", L"");
    run(
        [&](Hwnd editor) {
            test.ui.choose(control(editor, ProgramList), 0);
            test.ui.choose(control(editor, SoundList), 0);
            test.ui.choose(control(editor, ProgramList), 0);
        },
        {pick(L"Ring.wav", L"Select"), pick(L"Calc.exe", L"Select"), pick(L"Notes.lnk", L"Select")});
    EXPECT_EQ(modeValue(1, L"ModeSound"), L"") << "a program is no sound";
    EXPECT_EQ(modeValue(1, L"ProgramToRun"), L"\\windows\\notes.lnk") << "a shortcut is a program";
}

TEST_F(MiscPageTest, ACancelledPickerKeepsTheFileUnlessThePersonRemovesIt) {
    // Nothing chosen before: nothing to keep, nothing asked, nothing changed.
    setModeValue(1, L"ProgramToRun", L"");
    // Leaves without saving, so that an unwanted change would show up as a question on quitting.
    run([&](Hwnd editor) { test.ui.choose(control(editor, ProgramList), 0); }, {pick(L"", L"Cancel")}, false);
    EXPECT_TRUE(quitQuestion.empty());
    EXPECT_EQ(stepsRun, 2u) << "the editor and the picker, no question";

    struct Case {
        const char* name;
        std::wstring_view answer;
        std::wstring expected;
    };
    // Cancelling with a file set asks whether to remove it: "No" keeps the path, "Yes" empties it.
    // After removal the list still has one entry, the empty text, so it can be opened again to
    // choose another file.
    for (const Case& c : {Case{"kept", L"No", L"\\windows\\calc.exe"}, Case{"removed", L"Yes", L""}}) {
        setModeValue(1, L"ProgramToRun", L"\\windows\\calc.exe");
        std::wstring asked;
        std::vector<std::wstring> shown;
        run(
            [&](Hwnd editor) {
                test.ui.choose(control(editor, ProgramList), 0);
                shown = viewOf(control(editor, ProgramList))->entries;
            },
            {pick(L"", L"Cancel"), answer(&asked, c.answer)});
        EXPECT_EQ(asked, MiscPage::removeProgramQuestion) << c.name;
        EXPECT_EQ(shown, std::vector<std::wstring>{c.expected}) << c.name;
        EXPECT_EQ(modeValue(1, L"ProgramToRun"), c.expected) << c.name;
    }

    // The sound goes the same way but with a question of its own wording.
    setModeValue(1, L"ModeSound", L"\\windows\\ring.wav");
    std::wstring asked;
    run([&](Hwnd editor) { test.ui.choose(control(editor, SoundList), 0); },
        {pick(L"", L"Cancel"), answer(&asked, L"Yes")});
    EXPECT_EQ(asked, MiscPage::removeSoundQuestion);
    EXPECT_EQ(modeValue(1, L"ModeSound"), L"");
}

// A program is started as a process and a shortcut through the shell, and an empty path starts
// nothing. The path reaches the call in lower case even when the mode file holds capitals.
TEST_F(MiscPageTest, TheTestButtonsStartTheProgramAndPlayTheSoundWithoutStoring) {
    struct Case {
        const wchar_t* program;
        std::vector<std::string> started;
    } cases[] = {
        {L"\\Windows\\Calc.EXE", {"createProcess '\\windows\\calc.exe' ''"}},
        {L"\\windows\\notes.lnk", {"shellExecute '\\windows\\notes.lnk'"}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        setModeValue(1, L"ProgramToRun", c.program);
        setModeValue(1, L"ModeSound", L"\\windows\\ring.wav");
        // The log keeps growing, so the calls of the case before have to go first.
        test.log.clear();
        withEditor([&](Hwnd editor) {
            showPage(editor, kMisc);
            EXPECT_FALSE(test.ui.tap(control(editor, ProgramTest)).has_value());
            EXPECT_FALSE(test.ui.tap(control(editor, SoundTest)).has_value());
        });
        // Gathers both kinds of start into one list, so a program started twice or in the wrong
        // way fails the comparison.
        std::vector<std::string> started = test.log.starting("createProcess");
        for (const auto& call : test.log.starting("shellExecute"))
            started.push_back(call);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(test.log.starting("playSound"), std::vector<std::string>{"playSound '\\windows\\ring.wav' 1"});
        EXPECT_TRUE(quitQuestion.empty()) << "trying stores nothing";
    }
}

TEST_F(MiscPageTest, TheNumberFieldStopsAtNineteenCharactersAndStoresWhatItShows) {
    std::optional<device::ControlView> field;
    withEditor([&](Hwnd editor) {
        showPage(editor, kMisc);
        EXPECT_FALSE(test.ui.tap(control(editor, NumberField)).has_value());
        // The digits run from 0 to 9 repeatedly, so the cut is easy to see: 19 characters end with
        // the second 8, and the other six are not taken.
        EXPECT_FALSE(test.ui.type(L"0123456789012345678901234").has_value());  // 25 characters
        field = viewOf(control(editor, NumberField));
        tap(editor, L"Save");
    });
    EXPECT_EQ(field->text, L"0123456789012345678");
    EXPECT_EQ(modeValue(1, L"PhoneNumber"), L"0123456789012345678");
}

TEST_F(MiscPageTest, TheKeyboardButtonOpensTheInputPanelForTheNumber) {
    // Each flag starts as the opposite of its expected value, so the checks fail if the editor's
    // step does not run.
    bool shown = false, focused = false, hiddenAgain = true;
    withEditor([&](Hwnd editor) {
        showPage(editor, kMisc);
        tap(editor, L"abc");
        shown = test.ui.inputPanelShown();
        focused = viewOf(control(editor, NumberField))->focused;
        // The second tap on the same button hides the panel again. Neither tap counts as a change
        // to the mode.
        tap(editor, L"abc");
        hiddenAgain = test.ui.inputPanelShown();
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(focused);
    EXPECT_FALSE(hiddenAgain);
    EXPECT_TRUE(quitQuestion.empty());
}

// Starts from the empty value, shown as position 5, and chooses position 0, so the stored "0" has
// to be told apart from an empty value.
TEST_F(MiscPageTest, TheScreenListStoresItsPosition) {
    setModeValue(1, L"ScreenState", L"");
    withEditor([&](Hwnd editor) {
        showPage(editor, kMisc);
        test.ui.choose(control(editor, ScreenList), 0);
        tap(editor, L"Save");
    });
    EXPECT_EQ(modeValue(1, L"ScreenState"), L"0");
}

}  // namespace
}  // namespace cwx::test
