#pragma once
#include <string>

#include "ui/DialogFramework.h"

namespace cwx {

// The file picker: a tree of the whole file system, filled as folders are expanded and emptied
// as they collapse; a tap on an item makes its path the choice, "Select" hands it back when it
// passes the filter (lower-cased), "Cancel" hands back nothing.
class FilePicker {
public:
    explicit FilePicker(UiContext& context);
    // The dialog procedure over the state openFilePicker hands it.
    platform::LResult handle(FilePickerState& state, platform::Hwnd dialog, std::uint32_t message,
                             platform::WParam wParam, platform::LParam lParam);

    // The built-in strip of tree pictures and what each picture shows.
    static constexpr int treePictures = 106;
    static constexpr int openFolderPicture = 0;
    static constexpr int closedFolderPicture = 1;
    static constexpr int programPicture = 2;
    static constexpr int filePicture = 4;

    // Whether a lower-cased path passes the filter: a filter that is part of ".exe|.lnk" asks
    // for a program or a shortcut; any other filter must occur in the path; the empty one
    // passes everything.
    [[nodiscard]] static bool passesFilter(std::wstring_view lowerPath, std::wstring_view filter);

private:
    void setUp(FilePickerState& state);
    platform::TreeItem insertTreeItem(std::wstring_view name, platform::TreeItem parent, bool isFolder);
    [[nodiscard]] std::wstring folderPathOf(platform::TreeItem item);
    [[nodiscard]] std::wstring chosenPathOf(platform::TreeItem item);
    void fillFolder(platform::TreeItem item);
    void notified(FilePickerState& state, const platform::Notification& note);

    UiContext& context_;
    platform::Hwnd dialog_ = 0;
    platform::Hwnd tree_ = 0;
    platform::Hwnd selectButton_ = 0;
    platform::Hwnd cancelButton_ = 0;
};

// Makes openFilePicker show this picker.
void installFilePicker(UiContext& context);

}  // namespace cwx
