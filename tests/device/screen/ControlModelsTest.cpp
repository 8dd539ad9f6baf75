// The controls' models on their own: combo entries, edit text, list rows, tree items, times.
#include <gtest/gtest.h>

#include "device/screen/ComboModel.h"
#include "device/screen/EditModel.h"
#include "device/screen/ListViewModel.h"
#include "device/screen/TimePickerModel.h"
#include "device/screen/TreeViewModel.h"

namespace cwx::device {
namespace {

// add returns the index at which the entry landed. "mystic.wma" moves from 0 to 1 when
// "Alarm1.wav" goes before it and is selected there; the two beeps then push it to 3, and the
// selection has to move along.
TEST(ComboModel, ASortedBoxInsertsByCaseInsensitiveOrderAndTheSelectionFollowsItsEntry) {
    ComboModel combo(ComboModel::Sorting::Sorted);
    EXPECT_EQ(combo.add(L"mystic.wma"), 0);
    EXPECT_EQ(combo.add(L"Alarm1.wav"), 0);
    ASSERT_TRUE(combo.select(1));
    EXPECT_EQ(combo.add(L"beep.wav"), 1);
    EXPECT_EQ(combo.add(L"Beep.wav"), 2) << "equal entries keep their arrival order";
    EXPECT_EQ(combo.entries(), (std::vector<std::wstring>{L"Alarm1.wav", L"beep.wav", L"Beep.wav", L"mystic.wma"}));
    EXPECT_EQ(combo.selection(), 3);
    EXPECT_EQ(combo.fieldText(), L"mystic.wma");
}

TEST(ComboModel, AnUnsortedBoxAppends) {
    ComboModel combo;
    // "05" comes before "01" so that a sorted box would give a different order.
    for (const wchar_t* text : {L"00", L"05", L"01"})
        combo.add(text);
    EXPECT_EQ(combo.entries(), (std::vector<std::wstring>{L"00", L"05", L"01"}));
}

// The search begins one past the given index, so after 0 "ring" finds "ringer" at 1, after 3 it
// wraps to 0, and -1 begins at the first entry. An empty prefix finds nothing, and "ringers" is
// longer than the entry it resembles, so it does not match.
TEST(ComboModel, APrefixSearchStartsAfterTheGivenEntryIgnoresCaseAndWraps) {
    ComboModel combo;
    for (const wchar_t* text : {L"Ring", L"ringer", L"Alarm", L"RING 2"})
        combo.add(text);
    struct Case {
        int after;
        const wchar_t* prefix;
        int found;
    } cases[] = {
        {0, L"ring", 1},  {1, L"ring", 3}, {3, L"ring", 0}, {-1, L"RING", 0},
        {0, L"al", 2},    {0, L"x", -1},   {0, L"", -1},     {0, L"ringers", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(combo.findPrefix(c.after, c.prefix), c.found) << c.after << " " << std::wstring(c.prefix).size();
}

TEST(ComboModel, SelectingOutsideTheListLeavesNoSelection) {
    ComboModel combo;
    combo.add(L"a");
    ASSERT_TRUE(combo.select(0));
    // A failed select does not keep the old choice: it clears the selection and with it the field
    // text.
    EXPECT_FALSE(combo.select(7));
    EXPECT_EQ(combo.selection(), -1);
    EXPECT_EQ(combo.fieldText(), L"");
    EXPECT_FALSE(combo.select(-1));
}

// Typed text selects an entry when it equals the whole entry, ignoring case: "work" finds "Work"
// at 1. "Workshop" merely begins with it and so selects none. Selecting an entry afterwards
// replaces the typed text with the entry's own spelling.
TEST(ComboModel, TypingInAnEditableBoxSelectsTheEntryItNamesOrNone) {
    ComboModel combo(ComboModel::Sorting::Unsorted, ComboModel::Field::Editable);
    combo.add(L"");
    combo.add(L"Work");
    combo.setFieldText(L"work");
    EXPECT_EQ(combo.selection(), 1);
    combo.setFieldText(L"Workshop");
    EXPECT_EQ(combo.selection(), -1);
    EXPECT_EQ(combo.fieldText(), L"Workshop") << "the typed text stays as typed";
    combo.select(1);
    EXPECT_EQ(combo.fieldText(), L"Work");
}

TEST(EditModel, TypingStopsAtTheLimitAndMarksTheFieldModified) {
    EditModel edit;
    edit.setLimit(3);
    for (wchar_t c : std::wstring(L"12"))
        EXPECT_EQ(edit.type(c), EditModel::Typed::Changed);
    EXPECT_TRUE(edit.modified);
    EXPECT_EQ(edit.type(L'3'), EditModel::Typed::Changed);
    EXPECT_EQ(edit.type(L'4'), EditModel::Typed::AtLimit);
    EXPECT_EQ(edit.text(), L"123");
    // Backspace still works in a full field; the limit holds back added characters, not removal.
    EXPECT_EQ(edit.type(L'\b'), EditModel::Typed::Changed);
    EXPECT_EQ(edit.text(), L"12");
    edit.setText(L"abcdef");
    EXPECT_EQ(edit.text(), L"abcdef") << "the limit holds for typing only";
    EXPECT_FALSE(edit.modified) << "set by the program";
}

TEST(EditModel, APasswordFieldShowsOnlyItsPasswordCharacter) {
    EditModel edit;
    edit.setPasswordChar(L'*');
    for (wchar_t c : std::wstring(L"0000"))
        edit.type(c);
    EXPECT_EQ(edit.shown(), L"****");
    EXPECT_EQ(edit.text(), L"0000");
}

// Line breaks count as typed characters in a multi-line field, so the text has four lines. With
// two lines in view the first visible one is 4 - 2 = 2; with room for ten it stays at 0 instead of
// going negative.
TEST(EditModel, OnlyAMultiLineFieldTakesLineBreaksAndItScrollsToItsLastLine) {
    EditModel single;
    EXPECT_EQ(single.type(L'\n'), EditModel::Typed::Ignored);
    EXPECT_EQ(single.type(L'\x07'), EditModel::Typed::Ignored);
    EditModel multi(EditModel::Lines::Multi);
    for (wchar_t c : std::wstring(L"a\nb\nc\nd"))
        multi.type(c);
    EXPECT_EQ(multi.lineCount(), 4);
    multi.scrollToEnd(2);
    EXPECT_EQ(multi.firstVisibleLine(), 2);
    multi.scrollToEnd(10);
    EXPECT_EQ(multi.firstVisibleLine(), 0);
}

// The mark is an index that has to be moved with its row. Row 1 is marked; an insert at 0 makes it
// 2, deleting row 0 makes it 1 again, and deleting row 1 itself leaves -1.
TEST(ListViewModel, RowsInsertedAtTheTopComeFirstAndTheMarkFollowsItsRow) {
    ListViewModel list;
    list.insertColumn(0, {L"Days", 110});
    list.insertColumn(1, {L"Time", 58});
    EXPECT_EQ(list.insertRow(0, L"M------"), 0);
    EXPECT_EQ(list.insertRow(0, L"-T-----"), 0);
    EXPECT_EQ(list.insertRow(99, L"------S"), 2) << "clamped to the end";
    ASSERT_TRUE(list.setCell(0, 1, L"07:05"));
    EXPECT_EQ(list.cell(0, 1), L"07:05");
    // A cell not yet set in an existing row is an empty text, while a row past the end gives
    // nullopt, so callers can tell the two apart.
    EXPECT_EQ(list.cell(1, 1), L"");
    EXPECT_FALSE(list.setCell(0, 2, L"x")) << "no third column";
    EXPECT_EQ(list.cell(3, 0), std::nullopt);
    ASSERT_TRUE(list.select(1));
    list.insertRow(0, L"--W----");
    EXPECT_EQ(list.selectionMark(), 2);
    list.deleteRow(0);
    EXPECT_EQ(list.selectionMark(), 1);
    list.deleteRow(1);
    EXPECT_EQ(list.selectionMark(), -1) << "the marked row is gone";
    EXPECT_FALSE(list.deleteRow(-1));
    EXPECT_EQ(list.rowCount(), 2);
    list.deleteAll();
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(TreeViewModel, SortedChildrenShownRowsPathsAndRemoval) {
    TreeViewModel tree;
    auto root = tree.insert(platform::TVI_ROOT, {L"\\", 1, 1, true}, platform::TreeOrder::Last);
    auto windows = tree.insert(root, {L"Windows", 1, 1, true}, platform::TreeOrder::Sorted);
    auto apps = tree.insert(root, {L"apps", 1, 1, true}, platform::TreeOrder::Sorted);
    auto calc = tree.insert(windows, {L"calc.exe", 2, 2, false}, platform::TreeOrder::Sorted);
    // An unknown parent gives 0, the value that also stands for no selection, and adds no item.
    EXPECT_EQ(tree.insert(999, {L"x"}, platform::TreeOrder::Last), 0u);
    // "apps" sorts before "Windows" because case is ignored; by character code the capital W would
    // come first.
    EXPECT_EQ(tree.children(root), (std::vector<platform::TreeItem>{apps, windows}));
    EXPECT_EQ(tree.shownRows().size(), 1u) << "children of a collapsed item are not shown";
    tree.setExpanded(root, true);
    tree.setExpanded(windows, true);
    auto rows = tree.shownRows();
    // With both folders open the rows are the root, apps, windows and calc. Depth counts from 0 at
    // the root, so calc is at 2.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].item, calc);
    EXPECT_EQ(rows[3].depth, 2);
    EXPECT_EQ(tree.path(calc, L"/"), L"\\/Windows/calc.exe");
    EXPECT_EQ(tree.nextSibling(apps), windows);
    tree.select(calc);
    // Removing an item takes everything below it along, so calc disappears with its folder and
    // only the root and apps remain shown.
    EXPECT_TRUE(tree.remove(windows));
    EXPECT_EQ(tree.find(calc), nullptr);
    EXPECT_EQ(tree.selection(), 0u) << "the selection went with its item";
    EXPECT_EQ(tree.shownRows().size(), 2u);
}

// A single letter prints without a leading zero and a doubled one pads to two digits. H counts 24
// hours and h counts 12, so half past midnight shows as 12:30; tt gives AM and t just its first
// letter. Text in single quotes is copied as it stands.
TEST(TimePickerModel, TheFormatShowsTheTime) {
    TimePickerModel picker;
    picker.time = {9, 3, 7};
    struct Case {
        const wchar_t* format;
        const wchar_t* shown;
    } cases[] = {{L"H:mm", L"9:03"}, {L"HH:mm:ss", L"09:03:07"}, {L"h:m tt", L"9:3 AM"}, {L"'at' H", L"at 9"}};
    for (const Case& c : cases) {
        picker.format = c.format;
        EXPECT_EQ(picker.shown(), c.shown);
    }
    picker.time = {0, 30, 0};
    picker.format = L"h:mm t";
    EXPECT_EQ(picker.shown(), L"12:30 A");
}

// type returns true at the character that completes a time. After a colon two minute digits are
// needed, so "7:4" sets nothing and the 5 makes it 7:45. Text that spells no valid time leaves the
// earlier time in place.
TEST(TimePickerModel, TypedCharactersSetTheTimeOnceTheySpellOne) {
    TimePickerModel picker;
    picker.time = {1, 1, 0};
    for (wchar_t c : std::wstring(L"7:4"))
        EXPECT_FALSE(picker.type(c));
    EXPECT_TRUE(picker.type(L'5'));
    EXPECT_EQ(picker.time, (platform::TimeOfDay{7, 45, 0}));
    for (wchar_t c : std::wstring(L"25:0"))
        EXPECT_FALSE(picker.type(c));
    EXPECT_FALSE(picker.type(L'0')) << "25:00 is no time";
    EXPECT_EQ(picker.time, (platform::TimeOfDay{7, 45, 0}));
    EXPECT_EQ(parseTimeOfDay(L"23:59"), (platform::TimeOfDay{23, 59, 0}));
    EXPECT_EQ(parseTimeOfDay(L"7:5"), std::nullopt);
    EXPECT_EQ(parseTimeOfDay(L"123:45"), std::nullopt);
}

// Three digits read as one hour digit and two minute digits, four as two and two. "1030" therefore
// passes through 1:03 before it becomes 10:30, and a complete four-digit time empties the gathered
// text. "99" spells no time, so the picker keeps its 1:01 while the digits stay gathered.
TEST(TimePickerModel, DigitsWithoutAColonSetTheTimeAndShowAsTyped) {
    struct Case {
        std::wstring typed;
        platform::TimeOfDay time;
        std::wstring left;  // what stays gathered
    };
    const Case cases[] = {
        {L"1030", {10, 30, 0}, L""},
        {L"103", {1, 3, 0}, L"103"},    // 1:03 already, a fourth digit may follow
        {L"930", {9, 30, 0}, L"930"},
        {L"10:30", {10, 30, 0}, L""},
        {L"2400", {2, 40, 0}, L""},     // 2:40 after three digits; 24:00 is none, dropped
        {L"99", {1, 1, 0}, L"99"},
        {L"12\b3", {1, 1, 0}, L"13"},   // backspace takes the 2 back
    };
    for (const Case& c : cases) {
        TimePickerModel picker;
        picker.time = {1, 1, 0};
        for (wchar_t character : c.typed)
            picker.type(character);
        EXPECT_EQ(picker.time, c.time) << std::string(c.typed.begin(), c.typed.end());
        EXPECT_EQ(picker.typed(), c.left) << std::string(c.typed.begin(), c.typed.end());
    }
    EXPECT_EQ(parseTimeOfDay(L"1030"), (platform::TimeOfDay{10, 30, 0}));
    EXPECT_EQ(parseTimeOfDay(L"960"), std::nullopt);
    EXPECT_EQ(parseTimeOfDay(L"10300"), std::nullopt);
}

// The hour is the field stepped at first, and field 1 is the minute. Each wraps within its own
// range without a carry: 59 + 1 gives minute 0 and 0 - 2 gives 58, both with the hour still 0.
TEST(TimePickerModel, StepsGoRoundTheClockInTheChosenField) {
    TimePickerModel picker;
    picker.time = {23, 59, 0};
    picker.step(1);
    EXPECT_EQ(picker.time, (platform::TimeOfDay{0, 59, 0}));
    picker.field = 1;
    picker.step(1);
    EXPECT_EQ(picker.time, (platform::TimeOfDay{0, 0, 0})) << "the minute goes round, the hour stays";
    picker.step(-2);
    EXPECT_EQ(picker.time, (platform::TimeOfDay{0, 58, 0}));
}

// A list 66 high shows four whole entries of 16. Entry 10 becomes the last in view with top 10 - 4
// + 1 = 7, and entry 2, lying above the view, becomes the top itself. Scrolling stops at 15 - 4 =
// 11 and at 0, so the view stays filled with entries.
TEST(ComboModel, AnOpenListScrollsWithinItsEntries) {
    ComboModel combo;
    for (int i = 0; i < 15; ++i)
        combo.add(L"entry " + std::to_wstring(i));
    combo.dropRect = {0, 20, 100, 4 * 16 + 2};  // four entries in view
    EXPECT_EQ(combo.shownEntries(16), 4);
    combo.scrollIntoView(10, 16);
    EXPECT_EQ(combo.top, 7) << "the entry comes in at the bottom";
    combo.scrollIntoView(2, 16);
    EXPECT_EQ(combo.top, 2) << "and at the top";
    combo.scrollBy(100, 16);
    EXPECT_EQ(combo.top, 11) << "no further than the last four";
    combo.scrollBy(-100, 16);
    EXPECT_EQ(combo.top, 0);
}

}  // namespace
}  // namespace cwx::device
