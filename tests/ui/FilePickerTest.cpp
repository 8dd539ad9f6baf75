/*
 * Tests the picker's path filter directly, as a plain function, and then the whole dialog by
 * playing a person who opens folders and taps buttons. Each dialog test hands script() its step
 * before calling openFilePicker, because the step runs inside that call, while the picker is
 * shown. What the call returns then tells which choice got through.
 */
#include "ui/FilePicker.h"

#include "DialogScript.h"
#include "ui/QuestionDialog.h"

namespace cwx::test {
namespace {

using platform::Hwnd;

// calc.exe passes even when the filter names only .lnk, so a program filter admits both kinds of
// file. A filter such as .wav has to be found in the path itself, and an empty one asks for
// nothing.
TEST(FilePickerFilter, ProgramFiltersAskForAProgramOrShortcutOthersForTheirText) {
    struct Case {
        const wchar_t* path;
        const wchar_t* filter;
        bool passes;
    } cases[] = {
        {L"\\windows\\calc.exe", L".exe|.lnk", true}, {L"\\windows\\start menu\\a.lnk", L".exe|.lnk", true},
        {L"\\windows\\calc.exe", L".lnk", true},      {L"\\windows\\ring.wav", L".exe|.lnk", false},
        {L"\\windows\\ring.wav", L".wav", true},      {L"\\windows", L".wav", false},
        {L"\\anything", L"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilePicker::passesFilter(c.path, c.filter), c.passes) << std::string(c.path, c.path + wcslen(c.path));
}

// The picker over a small file system: \Windows with calc.exe and ring.wav, \Storage Card.
class FilePickerTest : public DialogsFixture {
protected:
    FilePickerTest() {
        test.files.createDirectory(L"\\Windows");
        // Stored with capitals, so that a lower-cased result can be told from the stored spelling.
        test.files.put(L"\\Windows\\Calc.exe", "program");
        test.files.put(L"\\Windows\\ring.wav", "RIFF");
        test.files.createDirectory(L"\\Storage Card");
        installFilePicker(context);
    }
    // The picker has to be open and hold a tree view, as front() needs at least one match.
    Hwnd tree(Hwnd picker) { return controlsOfKind(picker, platform::ControlKind::TreeView).front().handle; }
    // The shown row of the tree whose path (texts joined by "/") is given.
    std::optional<device::ControlView::TreeRow> row(Hwnd picker, std::wstring_view path) {
        auto view = viewOf(tree(picker));
        for (const auto& shown : view->treeRows)
            if (shown.path == path)
                return shown;
        // A missing row is an ordinary answer: the folder test below relies on it to see that a
        // collapsed folder shows no children.
        return std::nullopt;
    }
    // Expands the folders along the path and taps the last item, then presses the button.
    Step choose(std::vector<std::wstring> folders, std::wstring item, std::wstring_view button) {
        // The step runs after choose() has returned, so it keeps copies of the folders and the
        // item. The button stays a view, so its text must outlive the step, as the literals passed
        // below do.
        return [this, folders, item, button](Hwnd picker) {
            std::wstring path;
            for (const std::wstring& folder : folders) {
                // The root is a row of its own with the text "\", so the folders "\" and "Windows"
                // give the paths "\" and "\/Windows", and Calc.exe is then looked up as
                // "\/Windows/Calc.exe".
                path = path.empty() ? folder : path + L"/" + folder;
                auto shown = row(picker, path);
                ASSERT_TRUE(shown.has_value());
                // Children have rows only while their folder is open, so each level is opened
                // before the next one is looked up.
                if (!shown->expanded) {
                    ASSERT_FALSE(test.ui.expandItem(tree(picker), shown->item).has_value());
                }
            }
            auto chosen = row(picker, path + L"/" + item);
            ASSERT_TRUE(chosen.has_value());
            ASSERT_FALSE(test.ui.clickItem(tree(picker), chosen->item).has_value());
            tap(picker, button);
        };
    }
};

TEST_F(FilePickerTest, AChosenProgramComesBackLowerCased) {
    script({choose({L"\\", L"Windows"}, L"Calc.exe", L"Select")});
    EXPECT_EQ(openFilePicker(context, L".exe|.lnk"), L"\\windows\\calc.exe");
}

TEST_F(FilePickerTest, AFolderDoesNotPassASoundFilter) {
    script({choose({L"\\"}, L"Windows", L"Select")});
    EXPECT_EQ(openFilePicker(context, L".wav"), L"");
}

TEST_F(FilePickerTest, WithoutAFilterTheFolderComesBackAsTheFileSystemSpellsIt) {
    script({choose({L"\\"}, L"Storage Card", L"Select")});
    EXPECT_EQ(openFilePicker(context, L""), L"\\Storage Card");
}

TEST_F(FilePickerTest, CancelHandsBackNothing) {
    // ring.wav would pass the .wav filter, so the empty result can only come from the Cancel
    // button.
    script({choose({L"\\", L"Windows"}, L"ring.wav", L"Cancel")});
    EXPECT_EQ(openFilePicker(context, L".wav"), L"");
}

TEST_F(FilePickerTest, FoldersShowTheirPicturesAndAreReadAgainWhenReopened) {
    std::vector<int> pictures;
    bool collapsedHasNoChildren = false;
    std::optional<device::ControlView::TreeRow> newFile;
    script({[&](Hwnd picker) {
        auto root = row(picker, L"\\");
        ASSERT_TRUE(root.has_value());
        EXPECT_EQ(root->image, FilePicker::closedFolderPicture);
        ASSERT_FALSE(test.ui.expandItem(tree(picker), root->item).has_value());
        auto windows = row(picker, L"\\/Windows");
        ASSERT_TRUE(windows.has_value());
        ASSERT_FALSE(test.ui.expandItem(tree(picker), windows->item).has_value());
        // Read while both folders are open, hence the open picture expected for each; the root
        // still had the closed one before it was expanded.
        pictures = {row(picker, L"\\")->image, row(picker, L"\\/Windows")->image, row(picker, L"\\/Windows/Calc.exe")->image,
                    row(picker, L"\\/Windows/ring.wav")->image};
        ASSERT_FALSE(test.ui.expandItem(tree(picker), windows->item, false).has_value());
        collapsedHasNoChildren = !row(picker, L"\\/Windows/Calc.exe").has_value();
        // Added while the folder is collapsed, so its row can appear only if expanding reads the
        // folder again instead of showing the earlier rows.
        test.files.put(L"\\Windows\\new.txt", "new");
        ASSERT_FALSE(test.ui.expandItem(tree(picker), windows->item).has_value());
        newFile = row(picker, L"\\/Windows/new.txt");
        tap(picker, L"Cancel");
    }});
    (void)openFilePicker(context, L"");
    EXPECT_EQ(pictures, (std::vector<int>{FilePicker::openFolderPicture, FilePicker::openFolderPicture,
                                          FilePicker::programPicture, FilePicker::filePicture}));
    EXPECT_TRUE(collapsedHasNoChildren);
    EXPECT_TRUE(newFile.has_value());
}

}  // namespace
}  // namespace cwx::test
