/*
 * Runs the tools window through scripted steps and checks its layout, the dialogs its buttons open
 * and what happens when such a window is already open. The steps given to script are used in the
 * order the dialogs open: a tap that opens a child dialog runs the next step inside it and returns
 * when the child has ended. The editor is replaced by a callback that counts its calls.
 */
#include "ui/ToolsWindow.h"

#include "DialogScript.h"

namespace cwx::test {
namespace {

using platform::Hwnd;
using platform::Rect;

class ToolsWindowTest : public DialogsFixture {
protected:
    void show() { ToolsWindow(context, [this] { ++editorOpened; }).show(); }
    int editorOpened = 0;
};

TEST_F(ToolsWindowTest, ShowsItsButtonsInAFrameWithTheFocusOnConfigure) {
    std::vector<device::ControlView> shown;
    std::uint32_t flags = 0;
    script({[&](Hwnd tools) {
        shown = test.ui.controls(tools);
        flags = test.ui.fullScreenFlags(tools);
        tap(tools, L"Quit");
    }});
    show();
    ASSERT_EQ(shown.size(), 7u);
    // Listed in creation order, the frame last. The frame spans 30 to 210 across and 30 to 172
    // down, which takes in the buttons at 50 to 190 and 50 to 160 and leaves the version line at
    // 185 below it.
    struct Expected {
        const wchar_t* text;
        Rect rect;
    } expected[] = {{L"Calmwise", {20, 10, 200, 20}},   {ToolsWindow::versionLine.data(), {20, 185, 200, 20}},
                    {L"Manage", {50, 50, 140, 20}},     {L"Configure", {50, 80, 140, 20}},
                    {L"Control", {50, 110, 140, 20}},   {L"Quit", {50, 140, 140, 20}},
                    {L"", {30, 30, 180, 142}}};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, expected[i].text) << i;
        EXPECT_EQ(shown[i].rect, expected[i].rect) << i;
    }
    EXPECT_EQ(shown[6].kind, platform::ControlKind::GroupBox);
    EXPECT_TRUE(shown[3].focused);
    EXPECT_EQ(flags, 42u);
}

TEST_F(ToolsWindowTest, ButtonsAreDisabledWhileAChildDialogRunsAndEnabledAfter) {
    std::vector<bool> enabledDuringChild;
    std::vector<bool> enabledAfter;
    Hwnd toolsWindow = 0;
    // Uses toolsWindow as it is when called, so the first step must store the handle before it
    // taps Control. The child's step then asks about the parent's buttons, not its own.
    auto buttonsEnabled = [&] {
        std::vector<bool> states;
        for (const auto& control : controlsOfKind(toolsWindow, platform::ControlKind::PushButton))
            states.push_back(control.enabled);
        return states;
    };
    script({[&](Hwnd tools) {
                toolsWindow = tools;
                tap(tools, L"Control");
                enabledAfter = buttonsEnabled();
                tap(tools, L"Quit");
                // The tap returns here while the step is still running, so the window can be seen
                // to be hidden before show() returns.
                EXPECT_FALSE(test.ui.isVisible(tools)) << "hidden before it ends";
            },
            [&](Hwnd options) {
                enabledDuringChild = buttonsEnabled();
                tap(options, L"Quit");
            }});
    show();
    EXPECT_EQ(enabledDuringChild, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(enabledAfter, (std::vector<bool>{true, true, true, true}));
}

TEST_F(ToolsWindowTest, ConfigureOpensTheEditorAndManageTheModeManagement) {
    std::wstring manageHeading;
    script({[&](Hwnd tools) {
                // Handled by the callback without opening a dialog, so the second step is still
                // unused when the next tap opens the mode management.
                tap(tools, L"Configure");
                tap(tools, L"Manage");
                tap(tools, L"Quit");
            },
            [&](Hwnd manage) {
                manageHeading = test.ui.shownTexts(manage).front();
                tap(manage, L"Quit");
            }});
    show();
    EXPECT_EQ(editorOpened, 1);
    EXPECT_EQ(manageHeading, L"Manage Modes");
}

TEST_F(ToolsWindowTest, AnOpenCWXToolsWindowIsOnlyBroughtForward) {
    Hwnd open = test.windows.createWindow(L"Dialog", L"CWXTools", 0,
                                          [](Hwnd, std::uint32_t, platform::WParam, platform::LParam) { return 0; });
    script({[&](Hwnd) { ADD_FAILURE() << "a second tools window opened"; }});
    show();
    // With no step run, no scripted dialog was shown; the log then has to name the window that was
    // open before.
    EXPECT_EQ(stepsRun, 0u);
    EXPECT_GE(indexOf("setForegroundWindow " + std::to_string(open)), 0);
}

TEST_F(ToolsWindowTest, ATranslatedLabelStillOpensItsDialog) {
    test.files.put(std::wstring(kFolder) + L"\\CWXLang\\CWXLang.txt", "<Lang>\r\n\t<Control : Options>\r\n</Lang>\r\n");
    std::wstring opened;
    script({[&](Hwnd tools) {
                // The button now reads "Options", so its action cannot depend on the shown text
                // being "Control". The heading of the opened dialog has no entry in the language
                // file and stays as it is.
                tap(tools, L"Options");
                tap(tools, L"Quit");
            },
            [&](Hwnd options) {
                opened = test.ui.shownTexts(options).front();
                tap(options, L"Quit");
            }});
    show();
    EXPECT_EQ(opened, L"Handle options");
}

}  // namespace
}  // namespace cwx::test
