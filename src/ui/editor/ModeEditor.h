#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/ModeFiles.h"
#include "ui/editor/EditorPage.h"

namespace cwx {

// One settings category of the editor: its label, the mode-file key that switches it on, the
// height of its frame and its page.
struct EditorCategory {
    std::wstring_view label;
    std::wstring_view enableKey;
    int frameHeight = 0;
};
inline constexpr int editorCategoryCount = 11;
extern const EditorCategory editorCategories[editorCategoryCount];

// The page of each category, in category order (EditorPages.cpp).
using EditorPages = std::array<std::unique_ptr<EditorPage>, editorCategoryCount>;
[[nodiscard]] EditorPages makeEditorPages(PageHost& host);

// The mode editor, titled "CWXTools": the picture and the list of the modes, the list of the
// categories, the page of the chosen category under its enable box, "Save" and "Quit". Every
// change goes into the mode file's text in memory; the file changes only when the person saves,
// with "Save" or by answering the question asked before unsaved changes would be left behind
// (choosing another mode, "Quit", closing the dialog). It applies and arms nothing.
class ModeEditor : private PageHost {
public:
    explicit ModeEditor(UiContext& context);
    ~ModeEditor() override;
    // Returns when the editor has ended.
    void show();

    static constexpr std::wstring_view unsavedQuestion = L"You changed a setting. Would you like to save ?";
    static constexpr std::wstring_view saveFailedMessage = L"The mode could not be saved";

private:
    platform::LResult handle(platform::Hwnd dialog, std::uint32_t message, platform::WParam wParam,
                             platform::LParam lParam);
    void build();
    void loadModeIntoControls(int mode);
    void hideAllPages();
    void showCategory(int enabled);
    void showSelectedCategory();
    void chooseMode();
    void saveButton();
    void quit();
    // Saves when the mode has unsaved changes and the person agrees; the changes are dropped
    // otherwise. false when the person agreed and the save failed (the changes are kept).
    bool offerToSave();
    bool saveMode();
    void loadMode(int mode);

    // PageHost
    UiContext& context() override { return context_; }
    platform::Hwnd dialog() override { return dialog_; }
    int displayScale() override { return displayScale_; }
    TagFile& editedMode() override { return *editedMode_; }
    void store(std::wstring_view key, std::wstring_view value) override;
    void markChanged() override { settingsChanged_ = true; }
    const std::vector<std::wstring>& modeNames() override { return modeNames_; }
    int modeNumberAt(int position) override;
    int positionOfMode(int modeNumber) override;
    void toggleInputPanel(platform::Hwnd field) override;

    UiContext& context_;
    std::unique_ptr<TagFile> editedMode_;
    int editedNumber_ = 0;
    bool settingsChanged_ = false;
    InputPanelToggle inputPanel_;
    int displayScale_ = 1;
    std::vector<ListedMode> modes_;
    std::vector<std::wstring> modeNames_;
    EditorPages pages_;
    // The pages there are, in category order.
    std::vector<EditorPage*> madePages_;
    platform::Hwnd dialog_ = 0;
    platform::Hwnd groupBox_ = 0;
    platform::Hwnd enableBox_ = 0;
    platform::Hwnd modeList_ = 0;
    platform::Hwnd saveButton_ = 0;
    platform::Hwnd quitButton_ = 0;
    platform::Hwnd categoryList_ = 0;
};

}  // namespace cwx
