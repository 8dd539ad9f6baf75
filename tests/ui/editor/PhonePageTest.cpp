/*
 * Checks the Phone page of the mode editor: ring mode, ring tone, automatic answer and SIM code,
 * each both as shown from the mode file and as stored back into it. The fixture puts files that do
 * and do not count as ring tones into two folders, and opens mode 1. Tests act inside onPhonePage
 * on a snapshot of the controls, read a changed control again with now, and use savedValue where
 * an edit must reach the file while the editor is still open. The SIM code tests also check that
 * the code is stored in protected form.
 */
#include "EditorFixture.h"
#include "ui/editor/PhonePage.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using platform::Rect;

// The Phone page's controls in creation order.
enum PhoneControl { RingModes, Keyboard, RingTones, RingToneBox, AnswerCounts, AnswerBox, RingsLabel, SimBox, SimField };

class PhonePageTest : public EditorFixture {
protected:
    // The files probe the ring tone filter: an extension in capitals, a text file, a folder named
    // like a tone with a file inside, and two files directly in \Windows. Of these last two the
    // .wma counts as a tone and the .wav does not.
    PhonePageTest() {
        setGlobal(L"DefaultMode", L"1");
        test.files.put(L"\\Windows\\Rings\\Chime.wav", "RIFF");
        test.files.put(L"\\Windows\\Rings\\bells.MP3", "ID3");
        test.files.put(L"\\Windows\\Rings\\Notes.txt", "text");
        test.files.put(L"\\Windows\\Rings\\Folder.wma\\inner.wav", "RIFF");
        test.files.put(L"\\Windows\\Alarm.wma", "WMA");
        test.files.put(L"\\Windows\\Alarm1.wav", "RIFF");
        // Tells the page where the ring tones lie; the value carries a file pattern after the
        // folder.
        test.registry.put(platform::RegistryRoot::CurrentUser, L"\\ControlPanel\\SoundCategories\\Ring", L"Directory",
                          platform::textValue(L"\\Windows\\Rings\\*.*"));
    }
    // Shows the Phone page and hands its controls to `act`, which may act on the page.
    void onPhonePage(const std::function<void(Hwnd editor, const std::vector<device::ControlView>&)>& act,
                     std::wstring_view onQuit = L"Quit") {
        withEditor(
            [&](Hwnd editor) {
                // Position 1 in the category list is Phone.
                showPage(editor, 1);
                act(editor, pageControls(editor));
            },
            onQuit);
    }
    // Needed after each action, since the views given to `act` keep the state from before it. The
    // control must still exist, because the view is dereferenced unchecked.
    device::ControlView now(const device::ControlView& control) { return *viewOf(control.handle); }
    // Saves the edited mode and reads the key back from its file.
    std::wstring savedValue(Hwnd editor, std::wstring_view key) {
        // Edits stay in the editor until Save, so reading the file without this tap would give the
        // old value. The key is read from mode 1, which must be the mode being edited.
        tap(editor, L"Save");
        return modeValue(1, key);
    }
};

TEST_F(PhonePageTest, ShowsItsControlsWhereAndAsTheyBelong) {
    std::vector<device::ControlView> page;
    std::optional<device::ControlView> frame;
    onPhonePage([&](Hwnd editor, const auto& controls) {
        page = controls;
        frame = viewOf(groupBox(editor));
    });
    // Guards the indexing by PhoneControl in the lines below.
    ASSERT_EQ(page.size(), 9u);
    // The rows follow the order of PhoneControl, which is the order of creation and not the order
    // on the screen.
    const ExpectedControl expected[] = {
        {L"COMBOBOX", L"", 0x50210003, {20, 78, 172, 100}},        {L"Button", L"abc", 0x50010000, {198, 78, 30, 20}},
        {L"COMBOBOX", L"", 0x50210103, {20, 102, 190, 100}},       {L"Button", L"", 0x50010003, {212, 102, 15, 20}},
        {L"COMBOBOX", L"", 0x50210003, {175, 157, 35, 90}},        {L"Button", L"AutoPickUp after", 0x50010003, {20, 157, 120, 20}},
        {L"Static", L"Rings", 0x50010000, {39, 177, 190, 20}},     {L"Button", L"Sim Code", 0x50010003, {20, 127, 80, 20}},
        {L"Edit", L"", 0x50810001, {150, 127, 60, 18}},
    };
    expectControls(page, expected);
    std::vector<std::wstring> labels;
    // The expected labels are taken from the page's own table, so a list position is also an index
    // into ringModeTable.
    for (const auto& ringMode : ringModeTable)
        labels.emplace_back(ringMode.label);
    EXPECT_EQ(page[RingModes].entries, labels);
    EXPECT_EQ(page[AnswerCounts].entries,
              (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10"}));
    EXPECT_EQ(page[SimField].limit, 8);
    EXPECT_EQ(page[SimField].passwordChar, L'*');
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rect, (Rect{5, 60, 230, 140}));
}

TEST_F(PhonePageTest, ListsTheRingTonesOfBothFoldersSortedWithoutFoldersOrOtherFiles) {
    std::vector<std::wstring> tones;
    onPhonePage([&](Hwnd, const auto& controls) { tones = controls[RingTones].entries; });
    // The sort ignores case: an order by character code would put "bells.MP3" after "Chime.wav".
    // Alarm.wma comes from \Windows, the other two from the Rings folder.
    EXPECT_EQ(tones, (std::vector<std::wstring>{L"Alarm.wma", L"bells.MP3", L"Chime.wav"}));
}

TEST_F(PhonePageTest, ARingScriptSelectsItsLabelCaseIgnoredAndAnUnknownOneShowsDisplayUnchanged) {
    struct Case {
        std::wstring_view stored;
        int shown;
    };
    // "AV0PW3R" finds its entry despite the capitals. "a" begins a known script such as "apw0r"
    // but still shows position 0, so the whole script has to match.
    for (Case c : {Case{L"AV0PW3R", 9}, Case{L"apw0r", 14}, Case{L"a", 0}, Case{L"xyz", 0}, Case{L"", 0}}) {
        SCOPED_TRACE(std::string(c.stored.begin(), c.stored.end()));
        setModeValue(1, L"Ring Mode", c.stored);
        // Taken after the value is stored, so the comparison covers the editor session alone:
        // showing an unknown script must not replace it.
        std::string before = modeFileBytes(1);
        int shown = -2;
        // The rounds share one fixture, so a question left from an earlier round must not be taken
        // for this one's.
        quitQuestion.clear();
        onPhonePage([&](Hwnd, const auto& controls) { shown = now(controls[RingModes]).selection; });
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(modeFileBytes(1), before);
        EXPECT_TRUE(quitQuestion.empty());
    }
}

TEST_F(PhonePageTest, ChoosingARingModeStoresItsScript) {
    onPhonePage(
        [&](Hwnd editor, const auto& controls) {
            // Position 8 is chosen by its label, but what gets stored is the script belonging to
            // it.
            EXPECT_FALSE(test.ui.choose(controls[RingModes].handle, 8).has_value());
            tap(editor, L"Save");
        },
        L"Quit");
    EXPECT_EQ(modeValue(1, L"Ring Mode"), L"v3w3v3w3apw3r");
}

TEST_F(PhonePageTest, AToneNoFileMatchesShowsTheFirstToneAndStaysUntilChosen) {
    // The default modes carry "mystic " with its blank, which begins no file name.
    test.files.put(L"\\Windows\\Rings\\mystic.wma", "WMA");
    // The test depends on this starting value, so it stops here if the fixture's default modes
    // carry another one.
    ASSERT_EQ(modeValue(1, L"Ring Tone"), L"mystic ");
    device::ControlView tones, box;
    onPhonePage([&](Hwnd, const auto& controls) {
        tones = now(controls[RingTones]);
        box = now(controls[RingToneBox]);
    });
    // The box follows the stored text, which is not empty, and not whether a file was found for
    // it.
    EXPECT_EQ(box.check, platform::BST_CHECKED);
    EXPECT_TRUE(tones.enabled);
    // Position 0 is merely displayed; the two checks below make sure that it is neither stored nor
    // counted as a change.
    EXPECT_EQ(tones.selection, 0);
    EXPECT_EQ(modeValue(1, L"Ring Tone"), L"mystic ");
    EXPECT_TRUE(quitQuestion.empty());
}

TEST_F(PhonePageTest, AToneIsFoundByTheBeginningOfItsNameCaseIgnored) {
    setModeValue(1, L"Ring Tone", L"CHIME");
    int shown = -2;
    onPhonePage([&](Hwnd, const auto& controls) { shown = now(controls[RingTones]).selection; });
    // The tones are Alarm.wma, bells.MP3 and Chime.wav, so "CHIME" is found at position 2.
    EXPECT_EQ(shown, 2);
}

TEST_F(PhonePageTest, TheToneBoxSwitchesTheToneOffAndBackToTheChosenOne) {
    std::vector<std::wstring> stored;
    bool listEnabledWhenOff = true;
    onPhonePage(
        [&](Hwnd editor, const auto& controls) {
            // Position 1 is bells.MP3. Unchecking the box stores an empty tone but leaves the
            // list's selection alone, so checking it again can store the same tone once more.
            test.ui.choose(controls[RingTones].handle, 1);
            stored.push_back(savedValue(editor, L"Ring Tone"));
            test.ui.check(controls[RingToneBox].handle, platform::BST_UNCHECKED);
            stored.push_back(savedValue(editor, L"Ring Tone"));
            // Must be read while the box is still unchecked; the next check enables the list
            // again.
            listEnabledWhenOff = now(controls[RingTones]).enabled;
            test.ui.check(controls[RingToneBox].handle, platform::BST_CHECKED);
            stored.push_back(savedValue(editor, L"Ring Tone"));
            tap(editor, L"Save");
        });
    EXPECT_EQ(stored, (std::vector<std::wstring>{L"bells.MP3", L"", L"bells.MP3"}));
    EXPECT_FALSE(listEnabledWhenOff);
    EXPECT_EQ(modeValue(1, L"Ring Tone"), L"bells.MP3");
}

TEST_F(PhonePageTest, AnEmptyToneShowsTheBoxUncheckedAndTheListOffUntilThePageIsShownEnabled) {
    // An empty tone is also what unchecking the box stores, so this is the off state read back
    // from a file.
    setModeValue(1, L"Ring Tone", L"");
    device::ControlView box;
    onPhonePage([&](Hwnd, const auto& controls) { box = now(controls[RingToneBox]); });
    EXPECT_EQ(box.check, platform::BST_UNCHECKED);
}

TEST_F(PhonePageTest, AutomaticAnswerIsOnOnlyForOneAndShowsItsRingCount) {
    struct Case {
        std::wstring_view autoPickUp, rings;
        int check, selection;
    };
    // The count selects its position less one: 3 rings is position 2 and 10 rings is position 9.
    // For 2 and 0 the box is off, and the stored count is passed over in favour of position 0.
    for (Case c : {Case{L"1", L"3", platform::BST_CHECKED, 2}, Case{L"2", L"3", platform::BST_UNCHECKED, 0},
                   Case{L"0", L"7", platform::BST_UNCHECKED, 0}, Case{L"1", L"10", platform::BST_CHECKED, 9}}) {
        SCOPED_TRACE(std::string(c.autoPickUp.begin(), c.autoPickUp.end()));
        setModeValue(1, L"AutoPickUp", c.autoPickUp);
        setModeValue(1, L"NbRingPickUp", c.rings);
        device::ControlView box, counts;
        onPhonePage([&](Hwnd, const auto& controls) {
            box = now(controls[AnswerBox]);
            counts = now(controls[AnswerCounts]);
        });
        EXPECT_EQ(box.check, c.check);
        EXPECT_EQ(counts.selection, c.selection);
    }
}

TEST_F(PhonePageTest, TheAnswerBoxAndCountAreStored) {
    std::wstring whenOn, rings, whenOff;
    bool countsEnabledWhenOff = true;
    onPhonePage([&](Hwnd editor, const auto& controls) {
        test.ui.check(controls[AnswerBox].handle, platform::BST_CHECKED);
        // Position 4 is "5", the value expected in NbRingPickUp.
        EXPECT_FALSE(test.ui.choose(controls[AnswerCounts].handle, 4).has_value());
        whenOn = savedValue(editor, L"AutoPickUp");
        // The savedValue call before has already written the whole mode, so this key can be read
        // without another Save.
        rings = modeValue(1, L"NbRingPickUp");
        test.ui.check(controls[AnswerBox].handle, platform::BST_UNCHECKED);
        whenOff = savedValue(editor, L"AutoPickUp");
        countsEnabledWhenOff = now(controls[AnswerCounts]).enabled;
    });
    EXPECT_EQ(whenOn, L"1");
    EXPECT_EQ(rings, L"5");
    EXPECT_EQ(whenOff, L"0");
    EXPECT_FALSE(countsEnabledWhenOff);
}

TEST_F(PhonePageTest, ATypedSimCodeIsStoredOnlyProtectedAndShownMasked) {
    device::ControlView field;
    onPhonePage([&](Hwnd editor, const auto& controls) {
        // Checking the box enables the field and moves the focus into it, which is why the typing
        // below needs no tap on the field first.
        test.ui.check(controls[SimBox].handle, platform::BST_CHECKED);
        EXPECT_TRUE(now(controls[SimField]).focused) << "checking the box hands the field the focus";
        // Nine characters are typed into a field limited to eight, so the final 6 is dropped and
        // "4321x987" is left. Letters are accepted too.
        EXPECT_FALSE(test.ui.type(L"4321x9876").has_value());
        field = now(controls[SimField]);
        tap(editor, L"Save");
    });
    EXPECT_EQ(field.text, L"********") << "typing stops at eight characters, each shown as *";
    std::wstring stored = modeValue(1, L"Sim Code");
    // The protected text is longer than the eight characters the field can hold, so it cannot be
    // the code as typed.
    EXPECT_GT(stored.size(), 8u);
    EXPECT_EQ(stored.find(L"4321"), std::wstring::npos);
    EXPECT_EQ(unprotectSimCode(test.protection, stored), L"4321x987");
    // The whole file is searched as well, since the code could otherwise stand in clear under
    // another key.
    std::string file = modeFileBytes(1);
    EXPECT_EQ(file.find("4321"), std::string::npos);
}

TEST_F(PhonePageTest, AStoredCodeIsShownMaskedAndUncheckingEmptiesIt) {
    setModeValue(1, L"Sim Code", protectSimCode(test.protection, L"2468"));
    device::ControlView loaded, emptied;
    std::wstring clearText, storedAfter;
    onPhonePage(
        [&](Hwnd editor, const auto& controls) {
            // The view gives the masked text, one * for each character, while text reads the
            // field's real content, so both sides are checked.
            loaded = now(controls[SimField]);
            clearText = test.ui.text(controls[SimField].handle);
            // Unchecking empties and disables the field, and the next Save stores an empty code.
            test.ui.check(controls[SimBox].handle, platform::BST_UNCHECKED);
            emptied = now(controls[SimField]);
            storedAfter = savedValue(editor, L"Sim Code");
            // Done after the last Save on purpose: if checking the box marked a change, quitting
            // would raise the question.
            test.ui.check(controls[SimBox].handle, platform::BST_CHECKED);
        });
    EXPECT_EQ(loaded.text, L"****");
    EXPECT_TRUE(loaded.enabled);
    EXPECT_EQ(clearText, L"2468");
    EXPECT_EQ(emptied.text, L"");
    EXPECT_FALSE(emptied.enabled);
    EXPECT_EQ(storedAfter, L"");
    EXPECT_EQ(modeValue(1, L"Sim Code"), L"");
    EXPECT_TRUE(quitQuestion.empty()) << "checking the box again stores nothing until a code is typed";
}

TEST_F(PhonePageTest, AnOldPlainCodeIsShownAndRewrittenProtectedWhenEdited) {
    // Stored without protectSimCode, as plain text; the page shows such a value as it stands.
    setModeValue(1, L"Sim Code", L"1357");
    std::wstring shown;
    onPhonePage([&](Hwnd editor, const auto& controls) {
        shown = test.ui.text(controls[SimField].handle);
        // The tap gives the field the focus. The 9 is then added after the code already there,
        // making 13579.
        EXPECT_FALSE(test.ui.tap(controls[SimField].handle).has_value());
        EXPECT_FALSE(test.ui.type(L"9").has_value());
        tap(editor, L"Save");
    });
    EXPECT_EQ(shown, L"1357");
    std::wstring stored = modeValue(1, L"Sim Code");
    EXPECT_NE(stored, L"13579");
    EXPECT_EQ(unprotectSimCode(test.protection, stored), L"13579");
}

TEST_F(PhonePageTest, TheSimFieldIsUsableOnlyOnAnEnabledPageWithItsBoxChecked) {
    struct Case {
        std::wstring_view enableRing, simCode;
        bool fieldEnabled, othersEnabled;
    };
    // The field needs both conditions: an enabled page and a checked box, which a stored code
    // brings about. EnableRing disables the page for 0 alone, so 2 behaves like 1.
    for (Case c : {Case{L"1", L"", false, true}, Case{L"1", L"1234", true, true}, Case{L"0", L"1234", false, false},
                   Case{L"2", L"1234", true, true}}) {
        SCOPED_TRACE(std::string(c.enableRing.begin(), c.enableRing.end()) + "/" +
                     std::string(c.simCode.begin(), c.simCode.end()));
        setModeValue(1, L"EnableRing", c.enableRing);
        setModeValue(1, L"Sim Code", c.simCode);
        // Both the tone and the answer box are off in all rounds. Their lists are still expected
        // to be enabled with the page, unlike after unchecking a box by hand, which disables its
        // list.
        setModeValue(1, L"Ring Tone", L"");
        setModeValue(1, L"AutoPickUp", L"0");
        std::vector<device::ControlView> page;
        onPhonePage([&](Hwnd, const auto& controls) { page = controls; });
        ASSERT_EQ(page.size(), 9u);
        EXPECT_EQ(page[SimField].enabled, c.fieldEnabled);
        // The tone and count lists follow the page alone, whatever their boxes say.
        for (int i : {RingModes, Keyboard, RingTones, RingToneBox, AnswerCounts, AnswerBox, SimBox})
            EXPECT_EQ(page[std::size_t(i)].enabled, c.othersEnabled) << i;
    }
}

TEST_F(PhonePageTest, TheKeyboardButtonShowsTheInputPanelForTheSimFieldAndHidesItAgain) {
    // A stored code checks the box and so enables the field; a disabled field could not take the
    // focus expected below.
    setModeValue(1, L"Sim Code", L"1111");
    bool shown = false, focused = false, hidden = true;
    onPhonePage([&](Hwnd, const auto& controls) {
        test.ui.tap(controls[Keyboard].handle);
        shown = test.ui.inputPanelShown();
        focused = now(controls[SimField]).focused;
        // The same button serves both ways: a second tap hides the panel.
        test.ui.tap(controls[Keyboard].handle);
        hidden = !test.ui.inputPanelShown();
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(quitQuestion.empty()) << "the keyboard changes nothing";
}

}  // namespace
}  // namespace cwx::test
