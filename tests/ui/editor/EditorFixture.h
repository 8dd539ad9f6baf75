#pragma once
#include <span>
#include <string>
#include <vector>

#include "../DialogScript.h"
#include "ui/editor/ModeEditor.h"

namespace cwx::test {

// The mode editor over the five default modes (1 Mute, 2 Quiet, 3 Normal, 4 Loud, 5 Soft), at 96 DPI.
class EditorFixture : public DialogsFixture {
protected:
    void showEditor() { ModeEditor(context).show(); }
    // Opens the editor, acts in it and quits; a question on quitting is answered `onQuit`
    // (nothing when no question comes).
    void withEditor(const std::function<void(platform::Hwnd)>& act, std::wstring_view onQuit = L"Quit") {
        std::wstring answerLabel(onQuit);
        script({[this, act](platform::Hwnd editor) {
                    act(editor);
                    tap(editor, L"Quit");
                },
                answer(&quitQuestion, answerLabel)});
        showEditor();
    }

    // A control by where it stands (base pixels at 96 DPI); 0 when none.
    platform::Hwnd controlAt(platform::Hwnd editor, platform::Rect rect) {
        for (const auto& control : test.ui.controls(editor))
            if (control.rect == rect)
                return control.handle;
        return 0;
    }
    platform::Hwnd modeList(platform::Hwnd editor) { return controlAt(editor, {70, 10, 150, 150}); }
    platform::Hwnd categoryList(platform::Hwnd editor) { return controlAt(editor, {70, 40, 150, 180}); }
    platform::Hwnd enableBox(platform::Hwnd editor) { return controlAt(editor, {3, 61, 15, 15}); }
    platform::Hwnd groupBox(platform::Hwnd editor) {
        auto frames = controlsOfKind(editor, platform::ControlKind::GroupBox);
        return frames.empty() ? 0 : frames.back().handle;
    }
    void showPage(platform::Hwnd editor, int category) {
        EXPECT_FALSE(test.ui.choose(categoryList(editor), category).has_value());
    }
    void chooseMode(platform::Hwnd editor, int position) {
        EXPECT_FALSE(test.ui.choose(modeList(editor), position).has_value());
    }
    // The shown controls of the current page, in creation order (the header's and the frame left out).
    std::vector<device::ControlView> pageControls(platform::Hwnd editor) {
        std::vector<device::ControlView> shown;
        const platform::Hwnd header[] = {modeList(editor), categoryList(editor), enableBox(editor), groupBox(editor)};
        for (const auto& control : test.ui.controls(editor)) {
            if (!control.visible || std::find(std::begin(header), std::end(header), control.handle) != std::end(header))
                continue;
            if (control.text == L"Save" || control.text == L"Quit")
                continue;
            shown.push_back(control);
        }
        return shown;
    }

    // A control of the shown page by where it stands at 96 DPI.
    platform::Hwnd pageControl(platform::Hwnd editor, platform::Rect rect) {
        for (const auto& control : pageControls(editor))
            if (control.rect == rect)
                return control.handle;
        ADD_FAILURE() << "no shown control at " << rect.x << "," << rect.y;
        return 0;
    }

    // What a page's control is made as: its class, label, style and place at 96 DPI.
    struct ExpectedControl {
        std::wstring_view className;
        std::wstring_view text;
        std::uint32_t style = 0;
        platform::Rect rect;
    };
    // The page shows exactly these controls in this order (a list shows its chosen entry, so
    // the text of lists is not compared).
    static void expectControls(const std::vector<device::ControlView>& page, std::span<const ExpectedControl> expected) {
        ASSERT_EQ(page.size(), expected.size());
        for (std::size_t i = 0; i < page.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(page[i].className, expected[i].className);
            if (page[i].kind != platform::ControlKind::ComboBox) {
                EXPECT_EQ(page[i].text, expected[i].text);
            }
            EXPECT_EQ(page[i].style, expected[i].style);
            EXPECT_EQ(page[i].rect, expected[i].rect);
        }
    }

    std::wstring modeValue(int mode, std::wstring_view key) {
        TagFile file(test.files);
        return file.load(modeFilePath(kFolder, mode)) == 1 ? file.get(key) : L"(no file)";
    }
    void setModeValue(int mode, std::wstring_view key, std::wstring_view value) {
        TagFile file(test.files);
        file.load(modeFilePath(kFolder, mode));
        file.set(key, value);
        file.save();
    }
    std::string modeFileBytes(int mode) { return test.files.readFile(modeFilePath(kFolder, mode)).value_or(""); }

    std::wstring quitQuestion;
};

}  // namespace cwx::test
