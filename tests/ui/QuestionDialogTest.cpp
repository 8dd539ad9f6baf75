/*
 * Drives the question dialog and the file picker as a person would and checks the answers, the
 * layout and the texts. The ask helper hands whileShown a step that runs inside the dialog's modal
 * loop: it copies the controls, the rectangle and the title, then runs the test's action, and the
 * answer comes back once the loop is over. The picker tests call openFilePicker directly, one of
 * them with its own message handler in the context.
 */
#include "ui/QuestionDialog.h"

#include "UiFixture.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using platform::Rect;

class QuestionDialogTest : public UiFixture {
protected:
    // Asks, noting what shows, and lets the person act on it.
    int ask(std::wstring_view message, std::wstring_view first, std::wstring_view second,
            std::function<void(Hwnd)> act) {
        whileShown([this, act](Hwnd dialog) {
            // Taken before act, since an action that ends the dialog may take its controls with
            // it. Each ask overwrites these members, so after several asks they describe the last
            // one.
            shown = test.ui.controls(dialog);
            rect = *test.ui.dialogRect(dialog);
            title = test.windows.getWindowText(dialog);
            act(dialog);
        });
        return QuestionDialog(context).ask(message, first, second);
    }
    std::vector<device::ControlView> shown;
    Rect rect;
    std::wstring title;
};

TEST_F(QuestionDialogTest, TwoButtonsAnswerOneOrTwo) {
    struct Case {
        const wchar_t* pressed;
        int answer;
    } cases[] = {{L"Yes", 1}, {L"No", 2}};
    for (const Case& c : cases) {
        int answer = ask(L"Are you sure to want to delete this mode ?", L"Yes", L"No",
                         [&](Hwnd dialog) { EXPECT_TRUE(test.ui.tapButton(dialog, c.pressed)); });
        EXPECT_EQ(answer, c.answer);
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(title, L"CWXTools");
    EXPECT_EQ(shown[0].text, L"Are you sure to want to delete this mode ?");
    EXPECT_EQ(shown[0].rect, (Rect{20, 100, 200, 100}));
    // The two buttons and the gap between them take 60 + 10 + 60 = 130, which centred on a width
    // of 240 starts at (240 - 130) / 2 = 55. The second follows at 55 + 60 + 10 = 125.
    EXPECT_EQ(shown[1].rect, (Rect{55, 200, 60, 20}));
    EXPECT_EQ(shown[2].rect, (Rect{125, 200, 60, 20}));
    EXPECT_EQ(rect, (Rect{0, 0, 240, 320})) << "full screen, the taskbar's strip included";
}

TEST_F(QuestionDialogTest, AnEmptySecondLabelGivesOneCentredButton) {
    int answer = ask(L"You must select a Backup/Restore folder", L"Yes", L"",
                     [&](Hwnd dialog) { EXPECT_TRUE(test.ui.tapButton(dialog, L"Yes")); });
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(shown.size(), 2u);
    // A single button is centred by itself: (240 - 60) / 2 = 90.
    EXPECT_EQ(shown[1].rect, (Rect{90, 200, 60, 20}));
}

// The answer 0 differs from the button answers 1 and 2, so a caller can tell a closed dialog from
// a choice.
TEST_F(QuestionDialogTest, ClosingAnswersNothing) {
    int answer = ask(L"Backup All Your Modes ?", L"Yes", L"No",
                     [&](Hwnd dialog) { test.windows.sendMessage(dialog, platform::WM_CLOSE, 0, 0); });
    EXPECT_EQ(answer, 0);
}

TEST_F(QuestionDialogTest, TextsAreTranslatedCutToFitAndTheInputPanelIsHidden) {
    // "Long" itself is short and only its translation has 300 characters, so the cut to maxMessage
    // has to come after the lookup.
    std::string language = "<Lang>\r\n\t<Yes : Oui>\r\n\t<No : Non>\r\n\t<Long : " + std::string(300, 'x') + ">\r\n</Lang>\r\n";
    test.files.put(std::wstring(kFolder) + L"\\CWXLang\\CWXLang.txt", language);
    test.ui.showInputPanel(platform::ShowCommand::Show);
    // Starts as true so that the check below fails if the step never runs.
    bool panel = true;
    std::uint32_t flags = 0;
    ask(L"Long", L"Yes", L"No", [&](Hwnd dialog) {
        panel = test.ui.inputPanelShown();
        // Read before WM_ACTIVATE is sent, because activation changes the flags from 10 to 42.
        flags = test.ui.fullScreenFlags(dialog);
        test.windows.sendMessage(dialog, platform::WM_ACTIVATE, 1, 0);
        EXPECT_EQ(test.ui.fullScreenFlags(dialog), 42u) << "on activation";
    });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, std::wstring(QuestionDialog::maxMessage, L'x'));
    EXPECT_EQ(shown[1].text, L"Oui");
    EXPECT_EQ(shown[2].text, L"Non");
    EXPECT_FALSE(panel);
    EXPECT_EQ(flags, 10u);
}

TEST_F(QuestionDialogTest, AtScaleTwoEveryPlaceDoubles) {
    // Twice 240 by 320, at 192 dots per inch against the usual 96, so the second button moves from
    // 125, 200 to 250, 400.
    test.ui.setScreen({480, 640, 192});
    ask(L"Restore All Your Modes ?", L"Yes", L"No", [](Hwnd) {});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2].rect, (Rect{250, 400, 120, 40}));
    EXPECT_EQ(rect, (Rect{0, 0, 480, 640}));
}

TEST_F(QuestionDialogTest, TheFilePickerGetsItsFilterAndHandsBackTheChosenPath) {
    // A window titled "CWXTools" is already open: the picker opens all the same.
    Hwnd tools = test.windows.createWindow(L"Dialog", L"CWXTools", 0, {});
    ASSERT_NE(tools, 0u);
    std::wstring filterSeen;
    std::wstring titleSeen;
    context.filePicker = [&](FilePickerState& state, Hwnd dialog, std::uint32_t message, platform::WParam,
                             platform::LParam) -> platform::LResult {
        // The dialog ends itself while it is being set up, so no whileShown step has to act on it.
        // The path left in the state is what openFilePicker hands back.
        if (message == platform::WM_INITDIALOG) {
            filterSeen = state.filter;
            titleSeen = test.windows.getWindowText(dialog);
            state.chosenPath = L"\\windows\\calc.exe";
            test.ui.endDialog(dialog, 0);
        }
        return 0;
    };
    // The %s and %n would not survive if the filter were used as a format string; they have to
    // arrive as typed.
    std::wstring chosen = openFilePicker(context, L".exe|.lnk%s%n and more than 25 characters");
    EXPECT_EQ(chosen, L"\\windows\\calc.exe");
    EXPECT_EQ(filterSeen, L".exe|.lnk%s%n and more th") << "plain text, cut at 25 characters";
    EXPECT_EQ(titleSeen, L"CWXTools");
}

TEST_F(QuestionDialogTest, AFilePickerClosedWithoutAChoiceGivesTheEmptyPath) {
    whileShown([this](Hwnd dialog) { test.windows.sendMessage(dialog, platform::WM_CLOSE, 0, 0); });
    EXPECT_EQ(openFilePicker(context, L""), L"");
}

}  // namespace
}  // namespace cwx::test
