/*
 * Drives the mode editor on a simulated device and checks what it shows, what reaches the mode
 * files and when it asks about unsaved changes. A test first stores globals and mode values, then
 * acts inside the open editor through withEditor or script, and asserts afterwards on what the
 * callback copied out. The question met on quitting is left in quitQuestion, which stays empty
 * when none came. script serves the tests that answer several dialogs in turn or end the editor in
 * another way. DefaultMode decides which mode opens, so it is set before the editor is shown.
 */
#include "EditorFixture.h"

namespace cwx::test {
namespace {

using platform::Hwnd;

class ModeEditorTest : public EditorFixture {};

TEST_F(ModeEditorTest, OpensOnTheDefaultModeWithTheVolumesPage) {
    setGlobal(L"DefaultMode", L"4");
    // Views are copied out of the callback because the controls are gone once the editor has
    // ended.
    std::optional<device::ControlView> modes, categories, frame;
    std::vector<device::ControlView> page;
    withEditor([&](Hwnd editor) {
        modes = viewOf(modeList(editor));
        categories = viewOf(categoryList(editor));
        frame = viewOf(groupBox(editor));
        page = pageControls(editor);
    });
    ASSERT_TRUE(modes && categories && frame);
    EXPECT_EQ(modes->entries, (std::vector<std::wstring>{L"Mute", L"Quiet", L"Normal", L"Loud", L"Soft"}));
    // DefaultMode counts from one and the list from zero, so mode 4 is at position 3 while all
    // modes before it are named.
    EXPECT_EQ(modes->selection, 3);
    EXPECT_EQ(categories->entries,
              (std::vector<std::wstring>{L"Volumes", L"Phone", L"Notifications", L"Communication", L"Sounds",
                                         L"Backlight Battery", L"Backlight Power", L"Power", L"Misc", L"Time",
                                         L"Calendar"}));
    EXPECT_EQ(categories->selection, 0);
    EXPECT_EQ(frame->rect, (platform::Rect{5, 60, 230, 120}));
    // Stops the test here if the page is too short, since the lines below index into it.
    ASSERT_GE(page.size(), 6u);
    EXPECT_EQ(page[0].text, L"System Volume");
    EXPECT_EQ(page[1].rect, (platform::Rect{167, 83, 40, 100}));
    EXPECT_EQ(page[1].entries, (std::vector<std::wstring>{L"00", L"01", L"02", L"03", L"04", L"05"}));
    EXPECT_TRUE(quitQuestion.empty()) << "opening and looking changes nothing";
}

TEST_F(ModeEditorTest, ADefaultModeOutsideOneToSevenOpensModeOne) {
    // 0 and 8 lie just outside the accepted range of 1 to 7, and "x" is no number; all end at
    // position 0, which is mode 1.
    for (std::wstring_view value : {L"0", L"8", L"", L"x"}) {
        setGlobal(L"DefaultMode", value);
        // Starts at -2 because -1 is a real answer, "nothing selected"; a callback that did not
        // run is then told apart.
        int selection = -2;
        withEditor([&](Hwnd editor) { selection = viewOf(modeList(editor))->selection; });
        EXPECT_EQ(selection, 0) << std::string(value.begin(), value.end());
    }
}

TEST_F(ModeEditorTest, ListPositionsKeepTheirModeNumbersAcrossUnnamedModes) {
    // An unnamed mode is left out of the list, so positions 0, 1, 2 and 3 stand for modes 1, 3, 4
    // and 5.
    nameMode(2, L"");
    setGlobal(L"DefaultMode", L"3");
    // The two modes get different volumes, so the number shown tells which mode the editor really
    // loaded.
    setModeValue(3, L"System Volume", L"4");
    setModeValue(4, L"System Volume", L"2");
    std::vector<std::wstring> names;
    int shownForThree = -1, shownForFour = -1;
    withEditor([&](Hwnd editor) {
        names = viewOf(modeList(editor))->entries;
        shownForThree = pageControls(editor)[1].selection;
        // chooseMode takes a list position, not a mode number: position 2 is mode 4 here.
        chooseMode(editor, 2);
        shownForFour = pageControls(editor)[1].selection;
    });
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Mute", L"Normal", L"Loud", L"Soft"}));
    EXPECT_EQ(shownForThree, 4) << "mode 3 is shown at position 1";
    EXPECT_EQ(shownForFour, 2) << "position 2 edits mode 4";
}

TEST_F(ModeEditorTest, AVolumeIsStoredAtOnceAndWrittenOnlyBySave) {
    setGlobal(L"DefaultMode", L"1");
    std::wstring beforeSave;
    int outside = -2;
    // 7 lies beyond the offered 00 to 05, so the list has no entry to select for it.
    setModeValue(1, L"Speaker Volume", L"7");
    withEditor([&](Hwnd editor) {
        // On this page control 1 is the System Volume list, 3 the Phone Volume list and 5 the
        // Speaker Volume list.
        outside = pageControls(editor)[5].selection;
        test.ui.choose(pageControls(editor)[3].handle, 5);
        // Read between the choice and Save, this shows that the choice has not reached the file
        // yet.
        beforeSave = modeValue(1, L"Phone Volume");
        tap(editor, L"Save");
    });
    EXPECT_EQ(outside, -1) << "a volume of 7 shows no selection";
    EXPECT_NE(beforeSave, L"5");
    EXPECT_EQ(modeValue(1, L"Phone Volume"), L"5");
    EXPECT_EQ(modeValue(1, L"Speaker Volume"), L"7") << "what was not touched stays";
    EXPECT_TRUE(quitQuestion.empty()) << "nothing left unsaved after Save";
}

TEST_F(ModeEditorTest, UnsavedChangesAreOfferedBeforeAnotherModeAndOnQuit) {
    struct Case {
        const char* name;
        std::wstring_view answer;
        std::wstring expected;
    };
    // Mode 1 starts at volume 1 and is set to 3. Answering Save leaves 3 in the file; answering
    // Quit leaves 1, which the last check turns into "(unchanged)".
    for (const Case& c : {Case{"saved", L"Save", L"3"}, Case{"dropped", L"Quit", L"(unchanged)"}}) {
        // Reset in each round, because the "saved" round leaves 3 in the file.
        setGlobal(L"DefaultMode", L"1");
        setModeValue(1, L"System Volume", L"1");
        std::wstring asked, askedAgain = L"(not asked)";
        int shownAfter = -2;
        // The steps serve the dialogs in the order they open: the editor, then the question. The
        // last step is there to catch a second question, and its placeholder text survives if none
        // is asked.
        script({[&](Hwnd editor) {
                    test.ui.choose(pageControls(editor)[1].handle, 3);
                    // Leaving mode 1 raises the question, and its answer is given before this call
                    // returns. Both answers then go on to the chosen mode, so position 1 is shown
                    // next.
                    chooseMode(editor, 1);
                    shownAfter = viewOf(modeList(editor))->selection;
                    chooseMode(editor, 2);  // no change since: nothing asked
                    tap(editor, L"Quit");
                },
                answer(&asked, c.answer), answer(&askedAgain, L"Save")});
        showEditor();
        EXPECT_EQ(asked, ModeEditor::unsavedQuestion) << c.name;
        EXPECT_EQ(askedAgain, L"(not asked)") << c.name;
        EXPECT_EQ(shownAfter, 1) << c.name;
        std::wstring stored = modeValue(1, L"System Volume");
        EXPECT_EQ(stored == L"1" ? L"(unchanged)" : stored, c.expected) << c.name;
    }
}

TEST_F(ModeEditorTest, QuitAnsweredSaveWritesTheFileThenEnds) {
    setGlobal(L"DefaultMode", L"2");
    setModeValue(2, L"Speaker Volume", L"0");
    // The last argument is the answer to the question that quitting raises; the callback itself
    // does not save.
    withEditor([&](Hwnd editor) { test.ui.choose(pageControls(editor)[5].handle, 2); }, L"Save");
    EXPECT_EQ(quitQuestion, ModeEditor::unsavedQuestion);
    EXPECT_EQ(modeValue(2, L"Speaker Volume"), L"2");
    // Both the question and the editor must have ended by now.
    EXPECT_TRUE(test.ui.dialogs().empty());
}

TEST_F(ModeEditorTest, SavingTwiceSavesTheSameTextAndTheSecondTimeWritesNothing) {
    setGlobal(L"DefaultMode", L"1");
    int writesAfterFirst = 0;
    std::string first;
    withEditor([&](Hwnd editor) {
        tap(editor, L"Save");
        first = modeFileBytes(1);
        // The count is taken after the first Save, so it does not matter what that one writes; a
        // write by the second one fails the test.
        writesAfterFirst = test.files.writeCount;
        tap(editor, L"Save");
    });
    EXPECT_EQ(test.files.writeCount, writesAfterFirst);
    EXPECT_EQ(modeFileBytes(1), first);
    EXPECT_TRUE(quitQuestion.empty());
}

TEST_F(ModeEditorTest, TheEnableBoxMarksAChangeAndAnotherCategoryDoesNot) {
    setGlobal(L"DefaultMode", L"1");
    withEditor([&](Hwnd editor) {
        showPage(editor, 0);
        showPage(editor, 0);
    });
    EXPECT_TRUE(quitQuestion.empty()) << "choosing a category is no change";

    bool disabled = false;
    withEditor(
        [&](Hwnd editor) {
            // Unchecking the box disables the page's controls. Checking it again restores the
            // first state, yet the question still comes: a press marks the change, and values are
            // not compared with the stored ones.
            test.ui.check(enableBox(editor), platform::BST_UNCHECKED);
            disabled = !pageControls(editor)[1].enabled;
            test.ui.check(enableBox(editor), platform::BST_CHECKED);
        },
        L"Quit");
    EXPECT_TRUE(disabled);
    EXPECT_EQ(quitQuestion, ModeEditor::unsavedQuestion) << "pressed and pressed back is still a change";
}

TEST_F(ModeEditorTest, AnEnableValueOtherThanOneOrZeroShowsTheBoxUncheckedAndThePageEnabled) {
    setGlobal(L"DefaultMode", L"1");
    // Box and page read this value differently: the box is checked for 1, while the page is
    // disabled for 0. A 2 therefore gives an unchecked box over an enabled page, and Save must not
    // rewrite it from the box.
    setModeValue(1, L"EnableVolume", L"2");
    std::optional<device::ControlView> box;
    bool enabled = false;
    withEditor([&](Hwnd editor) {
        box = viewOf(enableBox(editor));
        enabled = pageControls(editor)[1].enabled;
        tap(editor, L"Save");
    });
    EXPECT_EQ(box->check, platform::BST_UNCHECKED);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(modeValue(1, L"EnableVolume"), L"2");
}

TEST_F(ModeEditorTest, ClosingTheEditorFromOutsideOffersToSaveFirst) {
    setGlobal(L"DefaultMode", L"1");
    std::wstring asked;
    // Uses script because the editor is to be ended by WM_CLOSE, not by a tap on Quit.
    script({[&](Hwnd editor) {
                test.ui.choose(pageControls(editor)[1].handle, 4);
                (void)test.windows.sendMessage(editor, platform::WM_CLOSE, 0, 0);
            },
            answer(&asked, L"Save")});
    showEditor();
    EXPECT_EQ(asked, ModeEditor::unsavedQuestion);
    EXPECT_EQ(modeValue(1, L"System Volume"), L"4");
}

TEST_F(ModeEditorTest, ASaveThatFailsIsSaidAndKeepsTheEditorOpenWithTheChange) {
    setGlobal(L"DefaultMode", L"1");
    std::wstring told, askedOnQuit;
    bool stillOpen = false;
    // Writes fail just for the first Save, whose message the "Yes" step answers. They work again
    // before Quit, so the Save given to the final question can store the 4.
    script({[&](Hwnd editor) {
                test.ui.choose(pageControls(editor)[1].handle, 4);
                test.files.failWrites(true);
                tap(editor, L"Save");
                test.files.failWrites(false);
                stillOpen = !test.ui.dialogs().empty();
                tap(editor, L"Quit");
            },
            answer(&told, L"Yes"), answer(&askedOnQuit, L"Save")});
    showEditor();
    EXPECT_EQ(told, ModeEditor::saveFailedMessage);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(askedOnQuit, ModeEditor::unsavedQuestion) << "the change is still unsaved";
    EXPECT_EQ(modeValue(1, L"System Volume"), L"4");
}

TEST_F(ModeEditorTest, LayoutDoublesAt192Dpi) {
    // 192 is twice the usual 96 dpi, so the Save button expected at 30, 420 with size 200 by 40 is
    // laid out as 15, 210 with size 100 by 20. The dpi must be set before the editor opens.
    context.dpi = {192, 192};
    std::optional<device::ControlView> save;
    script({[&](Hwnd editor) {
        save = viewOf(controlShowing(editor, L"Save"));
        // Ends the dialog directly; nothing was changed, so the script needs no step for a
        // question.
        test.ui.endDialog(editor, 0);
    }});
    showEditor();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->rect, (platform::Rect{30, 420, 200, 40}));
}

}  // namespace
}  // namespace cwx::test
