#pragma once
#include <vector>

#include "ui/DialogFramework.h"

namespace cwx {

// Mode management: choose a mode in the list and apply, rename or delete it, add a copy of it
// under a typed name, back all modes up into a folder and restore them from one. Works directly
// on the files (ModeFiles.h); the list is rebuilt after every change.
class ManageModesDialog {
public:
    explicit ManageModesDialog(UiContext& context);
    // Returns when the dialog has ended.
    void show();

    // The longest mode name and backup folder the fields take.
    static constexpr int maxName = 49;
    static constexpr int maxFolder = 149;

private:
    platform::LResult handle(platform::Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                             platform::LParam lParam);
    void setUp();
    void refillModeList();
    void setControlsEnabled(platform::EnableState state);
    [[nodiscard]] int selectedMode();
    void deleteSelected();
    void applySelected();
    void renameSelected();
    void addBasedOnSelected();
    void backupOrRestore(bool backup);
    void toggleInputPanel();
    int say(std::wstring_view message);

    UiContext& context_;
    int displayScale_ = 1;
    InputPanelToggle inputPanel_;
    std::vector<int> listedModes_;  // the mode number of each list position
    platform::Hwnd dialog_ = 0;
    platform::Hwnd modeList_ = 0;
    platform::Hwnd deleteButton_ = 0;
    platform::Hwnd addButton_ = 0;
    platform::Hwnd quitButton_ = 0;
    platform::Hwnd nameField_ = 0;
    platform::Hwnd keyboardButton_ = 0;
    platform::Hwnd firstFrame_ = 0;
    platform::Hwnd manageHeading_ = 0;
    platform::Hwnd renameButton_ = 0;
    platform::Hwnd applyButton_ = 0;
    platform::Hwnd secondFrame_ = 0;
    platform::Hwnd folderField_ = 0;
    platform::Hwnd backupButton_ = 0;
    platform::Hwnd restoreButton_ = 0;
    platform::Hwnd browseButton_ = 0;
    platform::Hwnd backupHeading_ = 0;
};

}  // namespace cwx
