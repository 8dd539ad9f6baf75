/*
 * Shows a dialog in which a path is picked from a tree of the file system. One picker object takes
 * the messages of the dialogs opened through context.filePicker: WM_INITDIALOG stores the dialog
 * handle and builds the controls, and later messages are matched against the handles kept then.
 * Expanding a folder lists it from disk, collapsing deletes its items again, and paths are rebuilt
 * from the item texts by walking up the tree. The choice lives in the caller's FilePickerState;
 * clicks write it, and the two buttons settle it and end the dialog.
 */
#include "ui/FilePicker.h"

#include <cwctype>
#include <memory>

#include "store/WideText.h"

namespace cwx {

using platform::Hwnd;
using platform::TreeItem;

namespace {
constexpr std::uint32_t kTreeStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_BORDER | platform::TVS_HASBUTTONS
        | platform::TVS_HASLINES | platform::TVS_LINESATROOT;
constexpr std::uint32_t kButtonStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_PUSHBUTTON;
constexpr int kPictureWidth = 16;
constexpr platform::ColorRef kPictureMask = 0x00FF00;
constexpr std::wstring_view kProgramFilters = L".exe|.lnk";

std::wstring lowered(std::wstring_view text) {
    std::wstring result(text);
    for (wchar_t& c : result)
        c = wchar_t(std::towlower(c));
    return result;
}

bool endsWithExe(std::wstring_view name) {
    // The length test must come first: for a shorter name size() - 4 would wrap around and substr
    // would throw. "Setup.EXE" gives ".exe" and passes.
    return name.size() >= 4 && lowered(name.substr(name.size() - 4)) == L".exe";
}
}  // namespace

FilePicker::FilePicker(UiContext& context) : context_(context) {}

bool FilePicker::passesFilter(std::wstring_view lowerPath, std::wstring_view filter) {
    if (filter.empty())
        return true;
    // The filter is looked up inside the constant, not the other way round, so the filter ".exe"
    // also lets "\windows\calc.lnk" through. The extension may stand anywhere in the path, not
    // just at its end.
    if (kProgramFilters.find(filter) != std::wstring_view::npos)
        return lowerPath.find(L".exe") != std::wstring_view::npos || lowerPath.find(L".lnk") != std::wstring_view::npos;
    return lowerPath.find(filter) != std::wstring_view::npos;
}

platform::LResult FilePicker::handle(FilePickerState& state, Hwnd dialog, std::uint32_t message, platform::WParam,
                                     platform::LParam lParam) {
    platform::Ui& ui = context_.platform.ui;
    switch (message) {
    case platform::WM_INITDIALOG: dialog_ = dialog; setUp(state); return 0;
    case platform::WM_ACTIVATE: ui.setFullScreen(dialog, hideTaskbarAndSip); return 0;
    case platform::WM_NOTIFY:
        // After setUp gives up on the tree, tree_ is 0 and notifications are dropped here.
        if (lParam != 0 && tree_ != 0 && platform::notificationOf(lParam).from == tree_)
            notified(state, platform::notificationOf(lParam));
        return 0;
    case platform::WM_COMMAND: {
        Hwnd sender = commandSender(lParam);
        // A control that could not be created has handle 0, so a sender of 0 must not be compared
        // with the buttons.
        if (sender != 0 && sender == selectButton_) {
            if (!state.filter.empty()) {
                // passesFilter expects lower case, and the lowered path is also what the caller
                // receives. With an empty filter the path keeps its own case.
                state.chosenPath = lowered(state.chosenPath);
                if (!passesFilter(state.chosenPath, state.filter))
                    state.chosenPath.clear();
            }
            ui.endDialog(dialog_, 0);
        } else if (sender != 0 && sender == cancelButton_) {
            state.chosenPath.clear();
            ui.endDialog(dialog_, 0);
        }
        return 0;
    }
    default: handleCommonMessage(ui, dialog, message); return 0;
    }
}

void FilePicker::setUp(FilePickerState& state) {
    platform::Ui& ui = context_.platform.ui;
    int s = state.displayScale;
    auto at = [s](int x, int y, int width, int height) { return scaledRect(s, x, y, width, height); };
    tree_ = ui.createControl(dialog_, platform::ControlKind::TreeView, L"Tree View", kTreeStyle, at(10, 10, 220, 190));
    if (tree_ != 0) {
        platform::Picture strip = ui.loadImageResource(treePictures);
        // A strip that did not load counts as 0 pictures and so takes the same way out as one that
        // yields too few.
        int pictures = strip == 0 ? 0 : ui.treeSetPictures(tree_, strip, kPictureWidth, kPictureMask);
        if (strip != 0)
            ui.releasePicture(strip);
        if (pictures <= 2) {
            // A tree without its pictures is not offered: the dialog keeps only its buttons.
            ui.showWindow(tree_, platform::ShowCommand::Hide);
            // Clearing the handle after hiding the window makes handle() ignore the tree from now
            // on.
            tree_ = 0;
        } else {
            insertTreeItem(L"\\", platform::TVI_ROOT, true);
        }
    }
    bool initialised = fullScreenSetUp(context_, dialog_, InputPanel::Unchanged, hideTaskbarAndSip);
    {
        LanguageFile language(context_.platform.files, context_.folder);
        selectButton_ = ui.createControl(dialog_, platform::ControlKind::PushButton, language.translate(L"Select"),
                                         kButtonStyle, at(35, 210, 80, 20));
        cancelButton_ = ui.createControl(dialog_, platform::ControlKind::PushButton, language.translate(L"Cancel"),
                                         kButtonStyle, at(125, 210, 80, 20));
    }
    // Ending the dialog waits until the controls exist, so setUp runs through the same steps
    // whether or not the full-screen set-up succeeded.
    if (!initialised)
        ui.endDialog(dialog_, 0);
}

TreeItem FilePicker::insertTreeItem(std::wstring_view name, TreeItem parent, bool isFolder) {
    if (name == L"." || name == L"..")
        return parent;
    int picture = isFolder ? closedFolderPicture : endsWithExe(name) ? programPicture : filePicture;
    platform::TreeItemSpec spec{std::wstring(name), picture, picture, isFolder};
    return context_.platform.ui.treeInsert(tree_, parent, spec, platform::TreeOrder::Sorted);
}

// Puts each ancestor's text in front while walking up. For "Start" under "Windows" under the root
// the path grows from "Start" to "Windows\Start" and ends as "\Windows\Start"; the root item alone
// gives "\".
std::wstring FilePicker::folderPathOf(TreeItem item) {
    platform::Ui& ui = context_.platform.ui;
    std::wstring path;
    for (TreeItem at = item; at != 0; at = ui.treeParent(tree_, at)) {
        std::wstring text = ui.treeText(tree_, at).value_or(L"");
        if (text == L"\\")
            return L"\\" + path;
        path = path.empty() ? text : text + L"\\" + path;
    }
    return path;
}

std::wstring FilePicker::chosenPathOf(TreeItem item) {
    // A click that hits no item chooses the root folder.
    if (item == 0)
        return L"\\";
    std::wstring text = context_.platform.ui.treeText(tree_, item).value_or(L"");
    if (context_.platform.ui.treeParent(tree_, item) == 0)
        return L"\\" + text;  // the root: its own backslash after the leading one
    return folderPathOf(item);
}

void FilePicker::fillFolder(TreeItem item) {
    platform::Ui& ui = context_.platform.ui;
    auto entries = context_.platform.files.listDirectory(folderPathOf(item));
    // A folder that cannot be listed is left as it was, unlike an empty one, which is marked as
    // having no children.
    if (!entries)
        return;
    if (entries->empty()) {
        ui.treeSetHasChildren(tree_, item, false);
        return;
    }
    // Sorting is left to the tree, so entries can be inserted in the order they were listed.
    for (const platform::DirectoryEntry& entry : *entries)
        if (insertTreeItem(entry.name, item, entry.isDirectory) == 0)
            break;
}

void FilePicker::notified(FilePickerState& state, const platform::Notification& note) {
    platform::Ui& ui = context_.platform.ui;
    switch (note.code) {
    case platform::TVN_ITEMEXPANDINGW:
        if (note.action == platform::TVE_COLLAPSE) {
            ui.treeSetPicture(tree_, note.item, closedFolderPicture, closedFolderPicture);
        } else {
            ui.treeSetPicture(tree_, note.item, openFolderPicture, openFolderPicture);
            // This notification arrives before the branch opens, so the children are in place when
            // it is drawn.
            fillFolder(note.item);
        }
        break;
    case platform::TVN_ITEMEXPANDEDW:
        // Removing the children after the collapse makes the next expansion read the disk afresh;
        // fillFolder only appends, so items left here would show up twice. The loop asks for the
        // first child each time and must stop when a delete fails, or it would get the same child
        // forever.
        if (note.action == platform::TVE_COLLAPSE)
            while (TreeItem child = ui.treeChild(tree_, note.item))
                if (!ui.treeDelete(tree_, child))
                    break;
        break;
    case platform::NM_CLICK:
    case platform::NM_DBLCLK: state.chosenPath = chosenPathOf(ui.treeHitTest(tree_, note.point)); break;
    default: break;
    }
}

void installFilePicker(UiContext& context) {
    // The stored handler shares ownership of the picker and so keeps it alive. The picker holds
    // only a reference to the context, which therefore has to outlive it.
    auto picker = std::make_shared<FilePicker>(context);
    context.filePicker = [picker](FilePickerState& state, Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                                  platform::LParam lParam) {
        return picker->handle(state, dialog, message, wParam, lParam);
    };
}

}  // namespace cwx
