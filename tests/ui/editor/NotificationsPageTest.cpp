/*
 * Checks the Notifications page of the mode editor: how a mode's entries appear in the boxes and
 * lists, and how each control writes back to the chosen event's entry. The fixture registers three
 * events and a few sounds, and its helpers read and write mode files through their own TagFile,
 * apart from the editor. Tests usually prepare entries, act inside onNotificationsPage and then
 * read the file again with entry. The editor adds the phone's events to a mode that lacks them, so
 * tests that compare file bytes either store those entries beforehand or expect the addition to
 * wait for a Save.
 */
#include "EditorFixture.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using platform::Rect;

// The Notifications page's controls in creation order.
enum NotificationControl { Events, PlaySound, Sounds, Repeat, TestSound, Display, Vibrate, Flash, Durations };

// A bit that the boxes do not show but depend on: 0x40000019 shows Display checked through its 8,
// while a plain 0x8 shows no box checked.
constexpr int kAlways = 0x40000000;

// One event's entry as TagFile takes and returns it. The duration counts minutes: choosing "60
// minutes" stores 60.
struct Entry {
    std::wstring name;
    int options = 0;
    int duration = 0;
    std::wstring wave;
};

class NotificationsPageTest : public EditorFixture {
protected:
    // Runs anew for each test. The sounds are put in an order that is not alphabetical, so the
    // expected list order cannot come from the order of creation.
    NotificationsPageTest() {
        setGlobal(L"DefaultMode", L"1");
        for (std::wstring_view sound : {L"Reminder.wav", L"Alarm1.wav", L"Notify.wav", L"Infbeg.wav"})
            test.files.put(L"\\Windows\\" + std::wstring(sound), "RIFF");
        // Lies in a subfolder and must not turn up among the system sounds.
        test.files.put(L"\\Windows\\Rings\\Ring.wav", "RIFF");
        addEvent(L"{A}", L"Reminders", L"reminder");
        addEvent(L"{B}", L"Missed Call", L"notify");
        addEvent(L"{C}", L"New E-mail", L"infbeg");
    }
    // Registers an event as a key of its own, holding the name the page lists and the wave a new
    // entry starts with.
    void addEvent(std::wstring_view subkey, std::wstring_view name, std::wstring_view wave) {
        std::wstring path = L"\\ControlPanel\\Notifications\\" + std::wstring(subkey);
        test.registry.put(platform::RegistryRoot::CurrentUser, path, L"", platform::textValue(name));
        test.registry.put(platform::RegistryRoot::CurrentUser, path, L"Wave", platform::textValue(wave));
    }
    // Gives the mode its entries for the phone's events, then sets those given.
    void setEntries(int mode, const std::vector<Entry>& entries) {
        TagFile file(test.files);
        file.load(modeFilePath(kFolder, mode));
        // Capturing comes before the given entries are set, so that these replace what the phone's
        // events bring. With an empty list the mode just gets the phone's entries, and the editor
        // then has none left to add.
        file.captureNotifications(test.registry);
        for (const auto& entry : entries)
            file.setNotification(entry.name, entry.options, entry.duration, entry.wave);
        file.save();
    }
    // Reads through a fresh TagFile, so the result is what was written to the file and not what
    // the editor still holds.
    Entry entry(int mode, std::wstring_view name) {
        TagFile file(test.files);
        file.load(modeFilePath(kFolder, mode));
        // Only the name is given; the other members start from their defaults and are filled by
        // the call below.
        Entry read{std::wstring(name)};
        file.getNotification(name, read.options, read.duration, read.wave);
        return read;
    }
    std::vector<std::wstring> entryNames(int mode) {
        TagFile file(test.files);
        file.load(modeFilePath(kFolder, mode));
        std::vector<std::wstring> names;
        // Walks the entries by index, so the names come back in file order, which is compared with
        // the event list.
        for (int i = 0; i < file.countNotifications(); ++i) {
            Entry read;
            file.getNotificationAt(i, read.name, read.options, read.duration, read.wave);
            names.push_back(read.name);
        }
        return names;
    }
    void onNotificationsPage(const std::function<void(Hwnd editor, const std::vector<device::ControlView>&)>& act,
                             std::wstring_view onQuit = L"Quit") {
        withEditor(
            [&](Hwnd editor) {
                // Position 2 in the category list is Notifications, after Volumes and Phone.
                showPage(editor, 2);
                // The views handed over are a snapshot taken before the test acts. Their handles
                // stay usable, but a state that may have changed must be read again through now.
                act(editor, pageControls(editor));
            },
            onQuit);
    }
    // Reads the control's present state by its handle. It dereferences the view unchecked, so call
    // it while the editor is open.
    device::ControlView now(const device::ControlView& control) { return *viewOf(control.handle); }
    // Chooses the event by its name in the event list.
    void chooseEvent(const device::ControlView& events, std::wstring_view name) {
        // Looks the event up by name, so tests do not depend on where the list puts it.
        auto entries = now(events).entries;
        auto found = std::find(entries.begin(), entries.end(), name);
        // An ASSERT returns from this helper alone; the calling test marks the failure but runs
        // on.
        ASSERT_NE(found, entries.end());
        EXPECT_FALSE(test.ui.choose(events.handle, int(found - entries.begin())).has_value());
    }
    std::vector<int> checks(const std::vector<device::ControlView>& page) {
        std::vector<int> states;
        // This order is the one the expected vectors use: Play Sound, Repeat, Display, Vibrate,
        // Flash for.
        for (int box : {PlaySound, Repeat, Display, Vibrate, Flash})
            states.push_back(now(page[std::size_t(box)]).check);
        return states;
    }
};

TEST_F(NotificationsPageTest, ShowsItsControlsWhereAndAsTheyBelong) {
    std::vector<device::ControlView> page;
    std::optional<device::ControlView> frame;
    onNotificationsPage([&](Hwnd editor, const auto& controls) {
        page = controls;
        frame = viewOf(groupBox(editor));
    });
    // The enum values are used as indexes below, so a page of another size must end the test here.
    ASSERT_EQ(page.size(), 9u);
    // The rows follow the order of NotificationControl; a control created at another place shifts
    // all rows after it.
    const ExpectedControl expected[] = {
        {L"COMBOBOX", L"", 0x50210003, {20, 78, 200, 150}},     {L"Button", L"Play Sound", 0x50010003, {20, 102, 90, 20}},
        {L"COMBOBOX", L"", 0x50210003, {120, 102, 100, 140}},   {L"Button", L"Repeat", 0x50010003, {40, 124, 120, 20}},
        {L"Button", L">", 0x50010000, {200, 124, 20, 18}},      {L"Button", L"Display", 0x50010003, {20, 146, 120, 20}},
        {L"Button", L"Vibrate", 0x50010003, {150, 146, 70, 20}}, {L"Button", L"Flash for", 0x50010003, {20, 168, 110, 20}},
        {L"COMBOBOX", L"", 0x50210003, {136, 168, 85, 150}},
    };
    expectControls(page, expected);
    EXPECT_EQ(page[Durations].entries,
              (std::vector<std::wstring>{L"No Limit", L"5 minutes", L"10 minutes", L"15 minutes", L"20 minutes",
                                         L"30 minutes", L"45 minutes", L"60 minutes"}));
    // The system sounds in the folder's order, lower-cased, without ".wav"; no ring tones.
    EXPECT_EQ(page[Sounds].entries, (std::vector<std::wstring>{L"alarm1", L"infbeg", L"notify", L"reminder"}));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->rect, (Rect{5, 60, 230, 137}));
}

TEST_F(NotificationsPageTest, TheMissingEventsAreAddedOnLoadAndSavedOnlyWithTheNextSave) {
    std::string before = modeFileBytes(1);
    // The file starts without entries, so the three listed below can only have come from the
    // phone's events.
    ASSERT_TRUE(entryNames(1).empty());
    std::vector<std::wstring> listed;
    int selection = -2;
    onNotificationsPage([&](Hwnd, const auto& controls) {
        listed = controls[Events].entries;
        selection = controls[Events].selection;
    });
    EXPECT_EQ(listed.size(), 3u);
    EXPECT_EQ(selection, 0);
    EXPECT_TRUE(quitQuestion.empty()) << "adding the phone's events is no change of the person's";
    EXPECT_EQ(modeFileBytes(1), before);

    // A second session in which nothing is changed but Save is tapped. That alone is enough to
    // write the added entries.
    onNotificationsPage([&](Hwnd editor, const auto&) { tap(editor, L"Save"); });
    EXPECT_EQ(entryNames(1), listed) << "the list shows the entries in file order";
    Entry added = entry(1, L"Missed Call");
    // A new entry starts with Display checked, which is bit 8, a duration of 10 minutes and the
    // wave registered for the event.
    EXPECT_EQ(added.options, kAlways + 8);
    EXPECT_EQ(added.duration, 10);
    EXPECT_EQ(added.wave, L"notify");
}

TEST_F(NotificationsPageTest, TheOptionBitsShowAsTheBoxes) {
    struct Case {
        int options;
        std::vector<int> checks;  // Play Sound, Repeat, Display, Vibrate, Flash for
    };
    // Bit 1 is Play Sound, 8 is Display and 0x10 is Repeat; 2 and 4 belong to Vibrate and Flash
    // for. So 0x19 = 0x10 + 8 + 1 gives 1, 1, 1, 0, 0, and 0xF, which lacks 0x10, gives 1, 0, 1,
    // 1, 1. 0x20 has no box.
    const Case cases[] = {
        {0x40000019, {1, 1, 1, 0, 0}}, {0x4000000F, {1, 0, 1, 1, 1}}, {0x8, {0, 0, 0, 0, 0}},
        {0x40000010, {0, 1, 0, 0, 0}}, {0x40000000, {0, 0, 0, 0, 0}}, {0x40000020, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // 0x1F sets the bits of all five boxes. Showing that event first means the boxes must be
        // cleared for the next one, not merely left alone.
        setEntries(1, {{L"Reminders", c.options, 10, L"reminder"}, {L"Missed Call", 0x4000001F, 10, L"notify"}});
        std::vector<int> shown;
        onNotificationsPage([&](Hwnd, const auto& controls) {
            chooseEvent(controls[Events], L"Missed Call");  // every box checked first
            chooseEvent(controls[Events], L"Reminders");
            shown = checks(controls);
        });
        EXPECT_EQ(shown, c.checks);
    }
}

TEST_F(NotificationsPageTest, ADurationTheListLacksKeepsItsSelectionAndAWaveIsFoundByItsBeginning) {
    // The order of the two events matters. 30 minutes selects position 5; 25 is not in the list,
    // so the selection stays at the 5 left by the event before. "Notify" finds "notify" despite
    // its capital, while a full path is the beginning of no sound name and falls back to position
    // 0.
    setEntries(1, {{L"Reminders", kAlways, 30, L"Notify"}, {L"Missed Call", kAlways, 25, L"\\Windows\\Alarm1.wav"}});
    int durationFirst = -2, durationSecond = -2, soundFirst = -2, soundSecond = -2;
    onNotificationsPage([&](Hwnd, const auto& controls) {
        chooseEvent(controls[Events], L"Reminders");
        durationFirst = now(controls[Durations]).selection;
        soundFirst = now(controls[Sounds]).selection;
        chooseEvent(controls[Events], L"Missed Call");
        durationSecond = now(controls[Durations]).selection;
        soundSecond = now(controls[Sounds]).selection;
    });
    EXPECT_EQ(durationFirst, 5);
    EXPECT_EQ(durationSecond, 5) << "25 minutes is not offered";
    EXPECT_EQ(soundFirst, 2) << "notify";
    EXPECT_EQ(soundSecond, 0) << "a wave no sound begins with shows the first sound";
}

TEST_F(NotificationsPageTest, ABoxStoresTheWholeEntryFromTheControls) {
    setEntries(1, {{L"Reminders", 0x40000010, 30, L"reminder"}});
    onNotificationsPage([&](Hwnd editor, const auto& controls) {
        chooseEvent(controls[Events], L"Reminders");
        // One box is touched, but the entry is rebuilt from all controls: 0x10 from Repeat plus 8
        // from Display gives 0x18, and the 30 minutes and the wave come back from their lists.
        EXPECT_FALSE(test.ui.check(controls[Display].handle, platform::BST_CHECKED).has_value());
        tap(editor, L"Save");
    });
    Entry stored = entry(1, L"Reminders");
    EXPECT_EQ(stored.options, 0x40000018);
    EXPECT_EQ(stored.duration, 30);
    EXPECT_EQ(stored.wave, L"reminder");
}

TEST_F(NotificationsPageTest, TheListsAndEveryBoxStoreTheirPart) {
    // Starts with no box bit and a duration of 0, so what is found in the file afterwards was put
    // there by a control.
    setEntries(1, {{L"New E-mail", kAlways, 0, L"infbeg"}});
    onNotificationsPage([&](Hwnd editor, const auto& controls) {
        chooseEvent(controls[Events], L"New E-mail");
        test.ui.check(controls[PlaySound].handle, platform::BST_CHECKED);
        test.ui.check(controls[Vibrate].handle, platform::BST_CHECKED);
        test.ui.check(controls[Flash].handle, platform::BST_CHECKED);
        test.ui.check(controls[Repeat].handle, platform::BST_CHECKED);
        // Position 7 is "60 minutes", and position 0 of the sounds is "alarm1".
        EXPECT_FALSE(test.ui.choose(controls[Durations].handle, 7).has_value());
        EXPECT_FALSE(test.ui.choose(controls[Sounds].handle, 0).has_value());
        tap(editor, L"Save");
    });
    Entry stored = entry(1, L"New E-mail");
    // Display was not touched, so its 8 must stay out of the sum.
    EXPECT_EQ(stored.options, kAlways + 0x10 + 1 + 2 + 4);
    EXPECT_EQ(stored.duration, 60);
    EXPECT_EQ(stored.wave, L"alarm1");
    EXPECT_EQ(entry(1, L"Reminders").options, kAlways + 8) << "other events stay as they were";
}

TEST_F(NotificationsPageTest, ChoosingAnotherEventCountsAsAChangeButWritesNothing) {
    // The entries are stored beforehand; otherwise the Save on quitting would write the added
    // events and the bytes would differ for that reason.
    setEntries(1, {});
    std::string before = modeFileBytes(1);
    onNotificationsPage([&](Hwnd, const auto& controls) { test.ui.choose(controls[Events].handle, 2); }, L"Save");
    EXPECT_EQ(quitQuestion, ModeEditor::unsavedQuestion);
    EXPECT_EQ(modeFileBytes(1), before);
}

TEST_F(NotificationsPageTest, TheChosenEventPositionStaysWhenAnotherModeIsLoaded) {
    setEntries(1, {});
    // Mode 2 differs from mode 1 in this event's options, so the boxes show which mode's entry is
    // on the page.
    setEntries(2, {{L"Reminders", 0x4000000F, 10, L"reminder"}});
    std::wstring nameInTwo;
    int positionInOne = -1, positionInTwo = -2;
    std::vector<int> shownInTwo;
    std::wstring question;
    script({[&](Hwnd editor) {
                showPage(editor, 2);
                auto controls = pageControls(editor);
                int reminders = 0;
                auto names = now(controls[Events]).entries;
                reminders = int(std::find(names.begin(), names.end(), L"Reminders") - names.begin());
                test.ui.choose(controls[Events].handle, reminders);
                positionInOne = reminders;
                // Position 1 is mode 2. Choosing the event counted as a change, so the question
                // comes here; answering Quit drops that change and still loads mode 2.
                chooseMode(editor, 1);
                // The handles taken while mode 1 was shown are still used here: loading another
                // mode refills the page's controls instead of making new ones.
                positionInTwo = now(controls[Events]).selection;
                nameInTwo = now(controls[Events]).text;
                shownInTwo = checks(controls);
                tap(editor, L"Quit");
            },
            answer(&question, L"Quit")});
    showEditor();
    EXPECT_EQ(question, ModeEditor::unsavedQuestion) << "asked when leaving mode 1";
    EXPECT_EQ(positionInTwo, positionInOne);
    EXPECT_EQ(nameInTwo, L"Reminders");
    // 0xF holds 1, 2, 4 and 8 but not 0x10, so Repeat alone is off.
    EXPECT_EQ(shownInTwo, (std::vector<int>{1, 0, 1, 1, 1})) << "mode 2's entry is shown";
}

TEST_F(NotificationsPageTest, TheTestButtonPlaysTheChosenSoundAndChangesNothing) {
    setEntries(1, {});
    onNotificationsPage([&](Hwnd, const auto& controls) {
        EXPECT_FALSE(test.ui.choose(controls[Sounds].handle, 3).has_value());
        // Cleared after the choice, so the log holds just what the button does.
        test.log.clear();
        EXPECT_FALSE(test.ui.tap(controls[TestSound].handle).has_value());
    });
    // The path is put together from the lower-cased list entry, hence "reminder.wav" although the
    // file is named Reminder.wav. SND_ASYNC lets the call return while the sound still plays.
    EXPECT_EQ(test.log.starting("playSound"),
              (std::vector<std::string>{call("playSound", L"\\windows\\reminder.wav", platform::SND_ASYNC)}));
    EXPECT_FALSE(quitQuestion.empty()) << "choosing the sound stored the event";
}

TEST_F(NotificationsPageTest, TryingASoundAloneDoesNotMarkTheMode) {
    setEntries(1, {});
    onNotificationsPage([&](Hwnd, const auto& controls) { test.ui.tap(controls[TestSound].handle); });
    // The log is not cleared in this test, so a count of one also shows that opening the page
    // plays nothing.
    EXPECT_EQ(test.log.starting("playSound").size(), 1u);
    EXPECT_TRUE(quitQuestion.empty());
}

// Built on EditorFixture directly, because the constructor of NotificationsPageTest would register
// events.
class NotificationsWithoutEventsTest : public EditorFixture {};

TEST_F(NotificationsWithoutEventsTest, TheListIsEmptyAndTheBoxesWriteNothing) {
    setGlobal(L"DefaultMode", L"1");
    std::string before = modeFileBytes(1);
    // Starts with a text, so an empty result proves that the list was really read.
    std::vector<std::wstring> listed{L"(not read)"};
    int checkedBoxes = -1;
    withEditor([&](Hwnd editor) {
        showPage(editor, 2);
        auto controls = pageControls(editor);
        listed = controls[Events].entries;
        // Checked states are added up, so a sum of 0 means that all five boxes are unchecked.
        checkedBoxes = 0;
        for (int box : {PlaySound, Repeat, Display, Vibrate, Flash})
            checkedBoxes += controls[std::size_t(box)].check;
        // With no event chosen there is no entry to store the box in, so even the Save after it
        // must leave the bytes as they were.
        test.ui.check(controls[Display].handle, platform::BST_CHECKED);
        tap(editor, L"Save");
    });
    EXPECT_TRUE(listed.empty());
    EXPECT_EQ(checkedBoxes, 0);
    EXPECT_EQ(modeFileBytes(1), before);
}

}  // namespace
}  // namespace cwx::test
