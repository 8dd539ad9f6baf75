#pragma once
#include "ui/editor/EditorPage.h"

namespace cwx {

// "Misc": the program started and the sound played when the mode is applied, each chosen in
// the file picker that opens when its list is tapped and tried with its ">" button; the number
// called; what is done to the screen.
//
// A picker closed without a file keeps the program or sound there was; when there was one, the
// person is asked whether to remove it, which is the way to have none again.
class MiscPage : public EditorPage {
public:
    using EditorPage::EditorPage;
    void create(const LanguageFile& language) override;
    void fill(const LanguageFile& language) override;
    void load(int mode) override;
    bool command(platform::Hwnd sender, std::uint32_t code) override;

    // The most characters the number field takes.
    static constexpr int maxNumber = 19;
    static constexpr std::wstring_view removeProgramQuestion = L"No program was chosen. Remove the program to run ?";
    static constexpr std::wstring_view removeSoundQuestion = L"No sound was chosen. Remove the sound to play ?";

private:
    // A list holding one path, chosen through the file picker.
    struct FileChoice {
        std::wstring_view key;
        std::wstring_view filter;
        std::wstring_view removeQuestion;
        platform::Hwnd list = 0;
        platform::Hwnd testButton = 0;
    };
    void showPath(FileChoice& choice, std::wstring_view path);
    void chooseFile(FileChoice& choice);

    FileChoice program_{L"ProgramToRun", L".exe|.lnk", removeProgramQuestion};
    FileChoice sound_{L"ModeSound", L".wav", removeSoundQuestion};
    platform::Hwnd numberField_ = 0;
    platform::Hwnd keyboardButton_ = 0;
    platform::Hwnd screenList_ = 0;
};

}  // namespace cwx
