// The toolkit's controls as a person uses them: what each tap, choice and keystroke changes
// and which notifications reach the dialog.
#include "ControlsFixture.h"

#include <map>

#include "device/core/DeviceText.h"

namespace cwx::test {
namespace {

using device::ActionRefusal;
using platform::ControlKind;
using platform::Hwnd;

// Win32 window styles: the high bits 0x50000000 are WS_CHILD and WS_VISIBLE, 0x00010000 is
// WS_TABSTOP, and the low word holds the bits of the control's own class. kGroupBox and kTree
// therefore are no tab stops, while the edit fields and combo boxes are.
constexpr std::uint32_t kButton = 0x50010000;
constexpr std::uint32_t kCheckBox = 0x50010003;
constexpr std::uint32_t kDayToggle = 0x50011003;
constexpr std::uint32_t kGroupBox = 0x50000007;
constexpr std::uint32_t kDropDownList = 0x50210003;
constexpr std::uint32_t kSortedList = 0x50210103;
constexpr std::uint32_t kDropDown = 0x50210002;
constexpr std::uint32_t kCentredEdit = 0x50810001;
constexpr std::uint32_t kLeftEdit = 0x50810000;
constexpr std::uint32_t kReportList = 0x50818201;
constexpr std::uint32_t kTree = 0x50800007;
constexpr std::uint32_t kTimePicker = 0x50810009;

// Adds nothing to the fixture; it gives these tests a suite name of their own. The tests at the
// end use ControlsFixture directly and so form a second suite.
class ControlsTest : public ControlsFixture {};

// The box starts checked, so two taps leave it unchecked and then checked again. Three clicks are
// expected in all: two from the box and one from the toggle, since neither setCheck nor the
// repeated check sends any.
TEST_F(ControlsTest, AnAutomaticCheckBoxFlipsOnEveryTapAndTellsItsDialog) {
    Hwnd box = 0;
    Hwnd toggle = 0;
    std::vector<int> states;
    show([&](Hwnd d) {
             box = make(d, ControlKind::CheckBox, kCheckBox, {30, 28, 185, 20}, L"Handle Phone Events");
             toggle = make(d, ControlKind::CheckBox, kDayToggle, {15, 80, 17, 20}, L"M");
             ui().setCheck(box, platform::BST_CHECKED);
         },
         [&](Hwnd) {
             // Actions of the person answer with an optional refusal. EXPECT_FALSE thus means that
             // the action was carried out, here and in the tests below.
             EXPECT_FALSE(ui().tap(box));
             states.push_back(ui().checkState(box));
             EXPECT_FALSE(ui().tap(box));
             states.push_back(ui().checkState(box));
             EXPECT_FALSE(ui().check(toggle, platform::BST_CHECKED));
             EXPECT_FALSE(ui().check(toggle, platform::BST_CHECKED)) << "already pressed: nothing to do";
             states.push_back(ui().checkState(toggle));
         });
    EXPECT_EQ(states, (std::vector<int>{platform::BST_UNCHECKED, platform::BST_CHECKED, platform::BST_CHECKED}));
    EXPECT_EQ(events, (std::vector<Event>{command(box, platform::BN_CLICKED), command(box, platform::BN_CLICKED),
                                          command(toggle, platform::BN_CLICKED)}));
}

// Each control has one reason to refuse a tap, except the grey one below the screen, which has two
// and shows that OffScreen is tested before Disabled.
TEST_F(ControlsTest, WhatAPersonCannotReachTakesNoTap) {
    std::map<std::string, std::optional<ActionRefusal>> refused;
    show([&](Hwnd d) {
             Hwnd hidden = make(d, ControlKind::PushButton, kButton, {10, 10, 50, 20}, L"hidden");
             ui().showWindow(hidden, platform::ShowCommand::Hide);
             Hwnd disabled = make(d, ControlKind::CheckBox, kCheckBox, {10, 40, 50, 20}, L"disabled");
             ui().enableWindow(disabled, platform::EnableState::Disabled);
             make(d, ControlKind::PushButton, kButton, {10, 330, 50, 20}, L"below");
             Hwnd greyBelow = make(d, ControlKind::PushButton, kButton, {70, 330, 50, 20}, L"grey below");
             ui().enableWindow(greyBelow, platform::EnableState::Disabled);
             // The screen is 240 pixels wide, so of the columns 230 to 279 only 230 to 239 can be
             // seen and tapped.
             make(d, ControlKind::PushButton, kButton, {230, 70, 50, 20}, L"half");
             make(d, ControlKind::GroupBox, kGroupBox, {0, 0, 100, 100});
             make(d, ControlKind::StaticText, 0x50000000, {100, 100, 50, 20}, L"label");
         },
         [&](Hwnd d) {
             // Keyed by the control's text, so the texts must differ; the group box has none and
             // goes under "group".
             for (const auto& view : ui().controls(d))
                 refused[view.text.empty() ? "group" : device::toUtf8(view.text)] = ui().tap(view.handle);
         });
    EXPECT_EQ(refused["hidden"], ActionRefusal::Hidden);
    EXPECT_EQ(refused["disabled"], ActionRefusal::Disabled);
    EXPECT_EQ(refused["below"], ActionRefusal::OffScreen) << "the screen is 320 pixels high";
    EXPECT_EQ(refused["grey below"], ActionRefusal::OffScreen) << "not seen, so not seen greyed out";
    EXPECT_EQ(refused["half"], std::nullopt) << "ten pixels of it show";
    EXPECT_EQ(refused["group"], ActionRefusal::NotThatKind);
    EXPECT_EQ(refused["label"], ActionRefusal::NotThatKind);
    // The single event is the click of the half visible button; a refused tap sends the dialog
    // nothing.
    EXPECT_EQ(events.size(), 1u);
}

// Focus must not stay on a control that is hidden or disabled. Hiding the first two in turn leaves
// it on the button. Later, with both shown again, disabling the second moves it on to the button
// and not back to the first field.
TEST_F(ControlsTest, HidingAGroupOfControlsTakesTheFocusAwayFromThem) {
    Hwnd first = 0, second = 0, other = 0;
    std::vector<Hwnd> focus;
    show([&](Hwnd d) {
             first = make(d, ControlKind::Edit, kLeftEdit, {10, 10, 50, 20});
             second = make(d, ControlKind::ComboBox, kDropDownList, {10, 40, 50, 100});
             other = make(d, ControlKind::PushButton, kButton, {10, 70, 50, 20}, L"Quit");
             EXPECT_TRUE(ui().setFocus(first));
         },
         [&](Hwnd) {
             for (Hwnd h : {first, second})
                 ui().showWindow(h, platform::ShowCommand::Hide);
             focus.push_back(ui().focus());
             EXPECT_FALSE(ui().setFocus(first)) << "a hidden control takes no focus";
             for (Hwnd h : {first, second})
                 ui().showWindow(h, platform::ShowCommand::Show);
             ui().setFocus(second);
             ui().enableWindow(second, platform::EnableState::Disabled);
             focus.push_back(ui().focus());
         });
    EXPECT_EQ(focus, (std::vector<Hwnd>{other, other}));
}

// Three controls are passed over, each for a different reason: the label, the disabled button and
// the button without WS_TABSTOP. What remains is a, b and d2. Three tabs from a reach b and d2 and
// wrap round to a, and one step backwards from a wraps to d2.
TEST_F(ControlsTest, TabMovesTheFocusThroughShownEnabledTabStopsInCreationOrder) {
    Hwnd a = 0, b = 0, c = 0, d2 = 0;
    std::vector<Hwnd> seen;
    show([&](Hwnd d) {
             a = make(d, ControlKind::Edit, kCentredEdit, {10, 10, 50, 20});
             make(d, ControlKind::StaticText, 0x50000000, {10, 30, 50, 20}, L"label");
             b = make(d, ControlKind::CheckBox, kCheckBox, {10, 50, 50, 20}, L"box");
             c = make(d, ControlKind::PushButton, kButton, {10, 70, 50, 20}, L"off");
             ui().enableWindow(c, platform::EnableState::Disabled);
             // Spelled out instead of using kButton, because kButton includes the tab stop this
             // button must lack.
             make(d, ControlKind::PushButton, platform::WS_CHILD | platform::WS_VISIBLE, {10, 90, 50, 20}, L"no stop");
             d2 = make(d, ControlKind::ComboBox, kDropDownList, {10, 110, 50, 100});
         },
         [&](Hwnd dialog) {
             EXPECT_FALSE(ui().tap(a));
             for (int i = 0; i < 3; ++i) {
                 EXPECT_FALSE(ui().type(L"\t"));
                 seen.push_back(ui().focus());
             }
             // The second argument asks for the step backwards, which typing a tab does not offer.
             ui().tabFocus(dialog, true);
             seen.push_back(ui().focus());
         });
    EXPECT_EQ(seen, (std::vector<Hwnd>{b, d2, a, d2}));
    // Being the first event, it also shows that creating the controls and disabling one sent no
    // command.
    EXPECT_EQ(events.front(), command(a, platform::EN_SETFOCUS));
}

// The order matters to a dialog that acts on one of these messages: the selection changes before
// CBN_SELENDOK, and the list closes last. Setting the selection from the program in setUp adds no
// event.
TEST_F(ControlsTest, ChoosingAnEntrySendsDropDownSelectionAndCloseUp) {
    Hwnd list = 0;
    std::wstring title;
    show([&](Hwnd d) {
             list = make(d, ControlKind::ComboBox, kDropDownList, {70, 10, 150, 150});
             for (const wchar_t* name : {L"Mute", L"Loud", L"Soft"})
                 ui().comboAddString(list, name);
             ui().comboSetSelection(list, 0);
         },
         [&](Hwnd) {
             EXPECT_FALSE(ui().choose(list, 2));
             title = test.windows.getWindowText(list);
             EXPECT_FALSE(ui().choose(list, 2));
             // Valid indexes are 0 to 2. The refused choice does not even open the list, as the
             // expected events end with the second choice.
             EXPECT_EQ(ui().choose(list, 3), ActionRefusal::NoSuchEntry);
         });
    using platform::CBN_CLOSEUP, platform::CBN_DROPDOWN, platform::CBN_SELCHANGE, platform::CBN_SELENDOK;
    EXPECT_EQ(events, (std::vector<Event>{command(list, CBN_DROPDOWN), command(list, CBN_SELCHANGE),
                                          command(list, CBN_SELENDOK), command(list, CBN_CLOSEUP),
                                          command(list, CBN_DROPDOWN), command(list, CBN_SELENDOK),
                                          command(list, CBN_CLOSEUP)}))
        << "choosing the shown entry again changes no selection";
    EXPECT_EQ(title, L"Soft") << "other processes see the chosen entry";
}

// Closing without a choice reports CBN_SELENDCANCEL where a choice reports CBN_SELENDOK, and there
// is no CBN_SELCHANGE.
TEST_F(ControlsTest, TappingAComboOpensItsListAndTappingAgainClosesItWithoutAChoice) {
    Hwnd list = 0;
    std::vector<bool> dropped;
    show([&](Hwnd d) { list = make(d, ControlKind::ComboBox, kDropDownList, {70, 10, 150, 150}); },
         [&](Hwnd) {
             ui().tap(list);
             dropped.push_back(ui().control(list)->dropped);
             ui().tap(list);
             dropped.push_back(ui().control(list)->dropped);
         });
    EXPECT_EQ(dropped, (std::vector<bool>{true, false}));
    EXPECT_EQ(events, (std::vector<Event>{command(list, platform::CBN_DROPDOWN), command(list, platform::CBN_SELENDCANCEL),
                                          command(list, platform::CBN_CLOSEUP)}));
}

// Runs entirely in setUp, so act is empty: a combo box answers questions as soon as it has been
// created.
TEST_F(ControlsTest, ASortedComboListsItsEntriesInOrderAndAPrefixSearchFindsThem) {
    std::vector<std::wstring> entries;
    // Starts at -2 because -1 is CB_ERR; a search that never ran can be told from one that found
    // nothing.
    int found = -2;
    show([&](Hwnd d) {
             Hwnd tones = make(d, ControlKind::ComboBox, kSortedList, {20, 102, 190, 100});
             for (const wchar_t* name : {L"mystic.wma", L"Alarm1.wav", L"beep.wav"})
                 ui().comboAddString(tones, name);
             for (int i = 0; i < ui().comboCount(tones); ++i)
                 entries.push_back(ui().comboEntry(tones, i).value_or(L"?"));
             // Starting after CB_ERR searches from the top. The prefix matches regardless of case,
             // so MYST finds mystic.wma, which sorting has moved from first place to index 2.
             found = ui().comboFindPrefix(tones, platform::CB_ERR, L"MYST");
             // There are three entries, so index 5 is refused, and the selection stays at none.
             EXPECT_FALSE(ui().comboSetSelection(tones, 5));
             EXPECT_EQ(ui().comboSelection(tones), platform::CB_ERR);
             EXPECT_EQ(ui().checkState(tones), platform::BST_UNCHECKED) << "not a check box";
             EXPECT_FALSE(ui().setCheck(tones, platform::BST_CHECKED));
         },
         [](Hwnd) {});
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"Alarm1.wav", L"beep.wav", L"mystic.wma"}));
    EXPECT_EQ(found, 2);
}

// The selection follows the typed text and needs a match of the whole entry, ignoring case. "wor"
// is only a prefix and selects nothing, "work" selects entry 1, and the final "s" goes beyond it.
// Each of the five characters sends one CBN_EDITCHANGE.
TEST_F(ControlsTest, TypingIntoAnEditableComboChangesItsFieldAndSelection) {
    Hwnd categories = 0;
    std::vector<int> selections;
    show([&](Hwnd d) {
             categories = make(d, ControlKind::ComboBox, kDropDown, {160, 80, 65, 120});
             ui().comboAddString(categories, L"");
             ui().comboAddString(categories, L"Work");
         },
         [&](Hwnd) {
             // The first tap opens the list and the second closes it again, which leaves the combo
             // box focused for the typing.
             ui().tap(categories);
             ui().tap(categories);
             ui().type(L"wor");
             selections.push_back(ui().comboSelection(categories));
             ui().type(L"k");
             selections.push_back(ui().comboSelection(categories));
             ui().type(L"s");
         });
    EXPECT_EQ(selections, (std::vector<int>{platform::CB_ERR, 1}));
    EXPECT_EQ(ui().comboSelection(categories), platform::CB_ERR);
    auto edits = std::count(events.begin(), events.end(), command(categories, platform::CBN_EDITCHANGE));
    EXPECT_EQ(edits, 5);
}

// Of the eight letters in "Workshop" five are taken, giving five CBN_EDITCHANGE. Two backspaces
// and an X then turn "Works" into "WorX" with three more. Choosing the twelve letters of
// "Appointments" exceeds the limit of 5 and adds no CBN_EDITCHANGE.
TEST_F(ControlsTest, AnEditableComboStopsTakingTypedCharactersAtItsLimitButNotChosenEntries) {
    Hwnd categories = 0;
    std::wstring typed, chosen;
    show([&](Hwnd d) {
             categories = make(d, ControlKind::ComboBox, kDropDown, {160, 80, 65, 120});
             ui().comboAddString(categories, L"Appointments");
             ui().comboSetLimit(categories, 5);
         },
         [&](Hwnd) {
             ui().tap(categories);
             ui().tap(categories);
             ui().type(L"Workshop");
             typed = ui().text(categories);
             ui().type(L"\b\bX");
             ui().choose(categories, 0);
             chosen = ui().text(categories);
         });
    EXPECT_EQ(typed, L"Works");
    EXPECT_EQ(chosen, L"Appointments") << "the limit is the typing's";
    auto edits = std::count(events.begin(), events.end(), command(categories, platform::CBN_EDITCHANGE));
    EXPECT_EQ(edits, 5 + 3) << "characters past the limit change nothing and say nothing";
}

// Ten digits meet a limit of eight, so eight send EN_CHANGE and the last two send EN_MAXTEXT
// instead. An editable combo box, by contrast, is silent past its limit.
TEST_F(ControlsTest, TypingIntoAnEditFieldStopsAtItsLimitAndMarksItModified) {
    Hwnd pin = 0;
    std::wstring title;
    bool modified = false;
    show([&](Hwnd d) {
             pin = make(d, ControlKind::Edit, kCentredEdit, {150, 127, 60, 18});
             ui().editSetLimit(pin, 8);
             ui().editSetPasswordChar(pin, L'*');
         },
         [&](Hwnd) {
             ui().tap(pin);
             ui().type(L"1234567890");
             // Asks the window station, where other processes would look. This and the modified
             // flag must be read before the dialog closes and takes the field with it.
             title = test.windows.getWindowText(pin);
             modified = ui().editModified(pin);
         });
    EXPECT_EQ(ui().text(pin), L"") << "gone with its dialog";
    EXPECT_EQ(title, L"********") << "other processes never see the PIN";
    EXPECT_TRUE(modified);
    EXPECT_EQ(std::count(events.begin(), events.end(), command(pin, platform::EN_CHANGE)), 8);
    EXPECT_EQ(std::count(events.begin(), events.end(), command(pin, platform::EN_MAXTEXT)), 2);
}

// Lets a dialog tell typing from its own setText inside the EN_CHANGE handler. The flag therefore
// has to be cleared before the message goes out, and the hook samples it at that very moment.
TEST_F(ControlsTest, TextSetByTheProgramSendsEnChangeWithTheModifiedFlagCleared) {
    Hwnd name = 0;
    std::vector<bool> modifiedAtChange;
    // Captures name by reference, since the handle is assigned only later, when setUp creates the
    // field.
    onMessage = [&](Hwnd, std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
        if (message == platform::WM_COMMAND && Hwnd(lParam) == name && platform::commandCode(wParam) == platform::EN_CHANGE)
            modifiedAtChange.push_back(ui().editModified(name));
    };
    std::wstring text;
    show([&](Hwnd d) { name = make(d, ControlKind::Edit, kCentredEdit, {130, 35, 85, 20}); },
         [&](Hwnd) {
             ui().setFocus(name);
             ui().type(L"Q");
             ui().setText(name, L"Quiet");
             text = ui().text(name);
         });
    EXPECT_EQ(modifiedAtChange, (std::vector<bool>{true, false}));
    EXPECT_EQ(text, L"Quiet");
}

TEST_F(ControlsTest, AMultiLineFieldScrollsToTheLineBeingTyped) {
    Hwnd notes = 0;
    int firstLine = -1;
    show([&](Hwnd d) {
             notes = make(d, ControlKind::Edit, 0x50810004 | platform::WS_VSCROLL, {10, 10, 100, 30});
             ui().setFocus(notes);
         },
         [&](Hwnd) {
             ui().type(L"one\ntwo\nthree\nfour");
             firstLine = ui().control(notes)->firstVisibleLine;
         });
    EXPECT_EQ(firstLine, 2) << "30 pixels show two lines of 13";
}

// The only control is a button without WS_TABSTOP, so opening the dialog finds nothing to focus.
TEST_F(ControlsTest, TypingWithNothingFocusedIsRefused) {
    std::optional<ActionRefusal> refused;
    show([&](Hwnd d) { make(d, ControlKind::PushButton, platform::WS_CHILD | platform::WS_VISIBLE, {10, 10, 50, 20}, L"x"); },
         [&](Hwnd) { refused = ui().type(L"a"); });
    EXPECT_EQ(refused, ActionRefusal::NothingFocused);
}

// A first selection sends LVN_ITEMCHANGED and then NM_CLICK. The refused row and the deletion send
// nothing, which keeps the count at three.
TEST_F(ControlsTest, SelectingAListRowMarksItAndNotifiesTheDialog) {
    Hwnd rules = 0;
    int mark = -2;
    show([&](Hwnd d) {
             rules = make(d, ControlKind::ListView, kReportList, {15, 105, 170, 90});
             ui().listInsertColumn(rules, 0, {L"Days", 110});
             ui().listInsertColumn(rules, 1, {L"Time", 58});
             // Inserting at 0 puts each row above the earlier ones, so the order becomes --W----,
             // -T-----, M------.
             for (const wchar_t* days : {L"M------", L"-T-----", L"--W----"})
                 ui().listInsertRow(rules, 0, days);
             ui().listSetCell(rules, 0, 1, L"9:3");
         },
         [&](Hwnd) {
             EXPECT_EQ(ui().listSelectionMark(rules), platform::CB_ERR);
             EXPECT_FALSE(ui().selectRow(rules, 1));
             EXPECT_FALSE(ui().selectRow(rules, 1));
             EXPECT_EQ(ui().selectRow(rules, 3), ActionRefusal::NoSuchEntry);
             mark = ui().listSelectionMark(rules);
             // Deleting the marked row clears the mark instead of passing it to the next row.
             // M------ moves up from row 2 to row 1.
             ui().listDeleteRow(rules, mark);
             EXPECT_EQ(ui().listSelectionMark(rules), platform::CB_ERR);
             EXPECT_EQ(ui().listCell(rules, 1, 0), L"M------");
         });
    EXPECT_EQ(mark, 1);
    auto n = notifications();
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0].code, platform::LVN_ITEMCHANGED);
    EXPECT_EQ(n[1].code, platform::NM_CLICK);
    EXPECT_EQ(n[1].row, 1);
    EXPECT_EQ(n[2].code, platform::NM_CLICK) << "the same row again only clicks";
}

// Goes from a point to a row, the opposite of selectRow. The tap is at y = 159, and the rows begin
// at 105 + 1 + 16 = 122, so with rows of 16 pixels (159 - 122) / 16 gives row 2.
TEST_F(ControlsTest, ATapOnTheScreenHitsTheRowUnderIt) {
    Hwnd rules = 0;
    show([&](Hwnd d) {
             // With the dialog at the screen's origin, the positions given to make are screen
             // positions too, as tapAt expects.
             ui().moveWindow(d, {0, 0, 240, 320});
             rules = make(d, ControlKind::ListView, kReportList, {15, 105, 170, 90});
             ui().listInsertColumn(rules, 0, {L"Days", 110});
             // Index 99 lies past the end, where an insertion appends instead of failing.
             for (const wchar_t* days : {L"a", L"b", L"c"})
                 ui().listInsertRow(rules, 99, days);
         },
         [&](Hwnd) {
             // Header 16 high below a 1-pixel border: row 2 spans y 105 + 1 + 16 + 32 onwards.
             EXPECT_FALSE(ui().tapAt({30, 105 + 1 + 16 + 32 + 5}));
             EXPECT_EQ(ui().listSelectionMark(rules), 2);
             EXPECT_EQ(ui().tapAt({5, 5}), ActionRefusal::NoSuchControl) << "the dialog's face";
         });
}

// The root is inserted without children but flagged as having some, so that it can be expanded.
// The children arrive during TVN_ITEMEXPANDINGW, before the rows open, and are deleted once
// TVN_ITEMEXPANDEDW reports the collapse.
TEST_F(ControlsTest, ExpandingAnItemAsksTheDialogWhichAddsItsChildrenLazily) {
    Hwnd tree = 0;
    platform::TreeItem root = 0;
    std::vector<std::wstring> shown;
    onNotify = [&](const platform::Notification& n) -> platform::LResult {
        if (n.code == platform::TVN_ITEMEXPANDINGW && n.action == platform::TVE_EXPAND) {
            // Inserted in the wrong order on purpose: Sorted ignores case and puts "apps" before
            // "Windows", whereas comparing character codes would put the capital first.
            ui().treeInsert(tree, n.item, {L"Windows", 1, 1, true}, platform::TreeOrder::Sorted);
            ui().treeInsert(tree, n.item, {L"apps", 1, 1, true}, platform::TreeOrder::Sorted);
        }
        // Asks for the first child anew after every deletion, as the deleted handle cannot lead to
        // the next one. The loop ends when treeChild answers 0.
        if (n.code == platform::TVN_ITEMEXPANDEDW && n.action == platform::TVE_COLLAPSE)
            while (platform::TreeItem child = ui().treeChild(tree, n.item))
                ui().treeDelete(tree, child);
        return 0;
    };
    show([&](Hwnd d) {
             tree = make(d, ControlKind::TreeView, kTree, {10, 10, 220, 190}, L"Tree View");
             root = ui().treeInsert(tree, platform::TVI_ROOT, {L"\\", 1, 1, true}, platform::TreeOrder::Sorted);
         },
         [&](Hwnd) {
             EXPECT_FALSE(ui().expandItem(tree, root));
             auto view = ui().control(tree);
             for (const auto& row : view->treeRows)
                 shown.push_back(row.text);
             EXPECT_FALSE(ui().expandItem(tree, root, false));
             EXPECT_EQ(ui().control(tree)->treeRows.size(), 1u) << "collapsing dropped the children";
         });
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"\\", L"apps", L"Windows"}));
    auto n = notifications();
    // Expanding and collapsing send two notifications each; inserting and deleting the children
    // adds none.
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0].code, platform::TVN_ITEMEXPANDINGW);
    EXPECT_EQ(n[1].code, platform::TVN_ITEMEXPANDEDW);
    EXPECT_EQ(n[1].action, platform::TVE_EXPAND);
    EXPECT_EQ(n[3].action, platform::TVE_COLLAPSE);
}

// A nonzero answer to TVN_ITEMEXPANDINGW is the veto. The item stays closed, and no
// TVN_ITEMEXPANDEDW follows, hence the single notification.
TEST_F(ControlsTest, ADialogCanRefuseAnExpansion) {
    Hwnd tree = 0;
    platform::TreeItem root = 0;
    onNotify = [](const platform::Notification& n) -> platform::LResult { return n.code == platform::TVN_ITEMEXPANDINGW; };
    bool expanded = true;
    show([&](Hwnd d) {
             tree = make(d, ControlKind::TreeView, kTree, {10, 10, 220, 190});
             root = ui().treeInsert(tree, platform::TVI_ROOT, {L"\\", 1, 1, true}, platform::TreeOrder::Last);
         },
         [&](Hwnd) {
             ui().expandItem(tree, root);
             expanded = ui().treeExpanded(tree, root);
         });
    EXPECT_FALSE(expanded);
    EXPECT_EQ(notifications().size(), 1u);
}

// The point carried by NM_CLICK has to lead back to the clicked item, because a dialog learns what
// was clicked by passing that point to treeHitTest. The four notifications are two for opening the
// root, then the selection and the click; both refused actions send none.
TEST_F(ControlsTest, ClickingAnItemSelectsItAndItsPointHitsTheSameItem) {
    Hwnd tree = 0;
    // beside starts at 1, so the 0 expected later can only come from the hit test.
    platform::TreeItem root = 0, calc = 0, hit = 0, beside = 1;
    show([&](Hwnd d) {
             tree = make(d, ControlKind::TreeView, kTree, {10, 10, 220, 190});
             root = ui().treeInsert(tree, platform::TVI_ROOT, {L"\\", 1, 1, true}, platform::TreeOrder::Last);
             calc = ui().treeInsert(tree, root, {L"calc.exe", 2, 2, false}, platform::TreeOrder::Sorted);
         },
         [&](Hwnd) {
             EXPECT_EQ(ui().clickItem(tree, calc), ActionRefusal::NoSuchEntry) << "not shown while its folder is closed";
             ui().expandItem(tree, root);
             EXPECT_EQ(ui().expandItem(tree, calc), ActionRefusal::NotThatKind) << "a file has no expand button";
             EXPECT_FALSE(ui().clickItem(tree, calc));
             hit = ui().treeHitTest(tree, notifications().back().point);
             beside = ui().treeHitTest(tree, {50, 180});
         });
    EXPECT_EQ(ui().treeSelection(tree), 0u);
    auto n = notifications();
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[2].code, platform::TVN_SELCHANGEDW);
    EXPECT_EQ(n[2].item, calc);
    EXPECT_EQ(n[3].code, platform::NM_CLICK);
    EXPECT_EQ(hit, calc);
    EXPECT_EQ(beside, 0u) << "below the last item";
}

// Both taps are on the root's row and differ only in x: 8 pixels into the tree is the expand
// button, 60 pixels is the text.
TEST_F(ControlsTest, ATapOnTheExpandButtonExpandsAndOnTheTextSelects) {
    Hwnd tree = 0;
    platform::TreeItem root = 0;
    std::vector<bool> states;
    show([&](Hwnd d) {
             tree = make(d, ControlKind::TreeView, kTree, {10, 10, 220, 190});
             root = ui().treeInsert(tree, platform::TVI_ROOT, {L"\\", 1, 1, true}, platform::TreeOrder::Last);
         },
         [&](Hwnd) {
             ui().tapAt({10 + 8, 10 + 2 + 8});
             states.push_back(ui().treeExpanded(tree, root));
             ui().tapAt({10 + 60, 10 + 2 + 8});
             states.push_back(ui().treeSelection(tree) == root);
         });
    EXPECT_EQ(states, (std::vector<bool>{true, true}));
}

// H:mm writes the hour without a leading zero and the minutes with two digits, hence 9:03. The
// hour 24 is out of range; it is refused, and the time set before stays.
TEST_F(ControlsTest, ATimePickerShowsHmmAndTypingATimeChangesIt) {
    Hwnd picker = 0;
    std::wstring before, after;
    std::optional<platform::TimeOfDay> time;
    show([&](Hwnd d) {
             picker = make(d, ControlKind::TimePicker, kTimePicker, {165, 80, 50, 20});
             ui().timeSetFormat(picker, L"H:mm");
             ui().timeSet(picker, {9, 3, 0});
             EXPECT_FALSE(ui().timeSet(picker, {24, 0, 0}));
         },
         [&](Hwnd) {
             before = test.windows.getWindowText(picker);
             ui().tap(picker);
             // The five characters lead to one DTN_DATETIMECHANGE, and the times set by the
             // program to none.
             ui().type(L"17:45");
             after = ui().text(picker);
             time = ui().timeGet(picker);
         });
    EXPECT_EQ(before, L"9:03");
    EXPECT_EQ(after, L"17:45");
    EXPECT_EQ(time, (platform::TimeOfDay{17, 45, 0}));
    auto n = notifications();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].code, platform::DTN_DATETIMECHANGE);
}

// The fixture's procedure passes lParam to notificationOf and reads the fields behind it. A number
// such as 0x1234 sent through the window station refers to no notification, so it must be dropped
// before the procedure sees it.
TEST_F(ControlsTest, AWmNotifyFromOutsideNeverReachesTheDialog) {
    show([](Hwnd) {},
         [&](Hwnd d) { test.windows.sendMessage(d, platform::WM_NOTIFY, 0, platform::LParam(0x1234)); });
    EXPECT_TRUE(notifications().empty());
}

// The tap comes from the inner dialog's WM_INITDIALOG, when that dialog already lies over the
// button, so the refusal is Covered although the button is shown and enabled.
TEST_F(ControlsTest, AControlUnderANewerDialogIsCovered) {
    std::optional<ActionRefusal> refused;
    Hwnd button = 0;
    bool inner = false;
    show([&](Hwnd d) { button = make(d, ControlKind::PushButton, kButton, {10, 10, 50, 20}, L"Configure"); },
         [&](Hwnd) {
             // The inner dialog runs the same fake loop, which calls act a second time. Without
             // this guard each dialog would open another one.
             if (inner)
                 return;
             inner = true;
             ui().dialogBox(L"Inner", {0, 0xFFFFFF}, [&](Hwnd, std::uint32_t message, platform::WParam, platform::LParam) {
                 if (message == platform::WM_INITDIALOG)
                     refused = ui().tap(button);
                 return platform::LResult(0);
             });
         });
    EXPECT_EQ(refused, ActionRefusal::Covered);
}

}  // namespace
}  // namespace cwx::test

namespace cwx::test {
namespace {

// The edit field covers y 40 to 59 and row 1 of the open list y 47 to 62. The pixel examined, at y
// = 55, belongs to both, so its colour tells which of them was drawn on top.
TEST_F(ControlsFixture, AnOpenComboListIsDrawnOverTheControlsBelowIt) {
    device::Image shot;
    show([&](Hwnd d) {
             // Created first, so it lies above the combo box, but not above its open list.
             make(d, platform::ControlKind::Edit, 0x50810000, {10, 40, 100, 20});
             Hwnd list = make(d, platform::ControlKind::ComboBox, 0x50210003, {10, 10, 100, 100});
             for (const wchar_t* name : {L"Mute", L"Loud", L"Soft"})
                 ui().comboAddString(list, name);
             ui().comboSetSelection(list, 1);
         },
         [&](Hwnd d) {
             // Index 1 is the combo box, the second control created. The tap opens its list, which
             // has to be open when the picture is taken.
             ui().tap(ui().controls(d).at(1).handle);
             shot = ui().render(d);
         });
    // Row 1 of the list: below the 20-pixel field, a 1-pixel frame and row 0 (16 pixels).
    EXPECT_EQ(shot.at(100, 10 + 20 + 1 + 16 + 8), 0x6A240Au) << "the selected entry's highlight";
}

}  // namespace
}  // namespace cwx::test

namespace cwx::test {
namespace {

// The first and last rows of the rectangle holding a colour other than the background.
std::pair<int, int> inkedRows(const device::Image& shot, platform::Rect rect, platform::ColorRef background) {
    // Both stay -1 when the rectangle holds nothing but background; callers must check for that
    // before subtracting.
    int first = -1, last = -1;
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x)
            if (shot.at(x, y) != background) {
                if (first < 0)
                    first = y;
                last = y;
                // One differing pixel settles the row. Ink in rows 12 to 20 of a rectangle gives
                // {12, 20}, even with empty rows in between.
                break;
            }
    return {first, last};
}

// The styles differ only in 0x2000, which is BS_MULTILINE; text and size are the same, so any
// difference in the drawn height comes from wrapping.
TEST_F(ControlsFixture, AMultiLineCheckBoxWrapsItsTextAndAPlainOneKeepsOneLine) {
    // Text can be measured only when a font was loaded; the failure message passes on the reason
    // why it was not.
    ASSERT_NE(ui().font(), nullptr) << ui().fontError();
    const std::wstring text = L"On battery power - Turn off device if not used for";
    device::Image shot;
    show([&](Hwnd d) {
             make(d, platform::ControlKind::CheckBox, 0x50012003, {10, 10, 145, 52}, text);
             make(d, platform::ControlKind::CheckBox, 0x50010003, {10, 100, 145, 52}, text);
         },
         [&](Hwnd d) {
             shot = ui().render(d);
             ui().endDialog(d, 0);
         });
    // The label starts right of the 11-pixel square.
    auto [wrapFirst, wrapLast] = inkedRows(shot, {25, 10, 130, 52}, 0x887B59);
    auto [plainFirst, plainLast] = inkedRows(shot, {25, 100, 130, 52}, 0x887B59);
    int lineHeight = ui().font()->lineHeight();
    // A label that was not drawn gives -1 for both rows, and their difference of 0 would pass as
    // one line. These two checks rule that out.
    ASSERT_GE(wrapFirst, 0);
    ASSERT_GE(plainFirst, 0);
    EXPECT_GT(wrapLast - wrapFirst, lineHeight) << "two lines";
    EXPECT_LE(plainLast - plainFirst, lineHeight) << "one line";
}

}  // namespace
}  // namespace cwx::test
