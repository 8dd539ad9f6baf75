#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/DialogFramework.h"

namespace cwx {

// What the mode editor offers its pages: the dialog, the scale, the mode being edited and the
// mode list, and the ways a page stores a value.
class PageHost {
public:
    virtual ~PageHost() = default;
    [[nodiscard]] virtual UiContext& context() = 0;
    [[nodiscard]] virtual platform::Hwnd dialog() = 0;
    [[nodiscard]] virtual int displayScale() = 0;
    // The mode file being edited (replaced when another mode is chosen; never keep it).
    [[nodiscard]] virtual TagFile& editedMode() = 0;
    // Sets key = value in the edited mode and marks the mode as changed.
    virtual void store(std::wstring_view key, std::wstring_view value) = 0;
    // Marks the mode as changed without storing anything.
    virtual void markChanged() = 0;
    // The listed modes: their names in list order and the mode number of each position.
    [[nodiscard]] virtual const std::vector<std::wstring>& modeNames() = 0;
    [[nodiscard]] virtual int modeNumberAt(int position) = 0;    // 0 for a position outside the list
    [[nodiscard]] virtual int positionOfMode(int modeNumber) = 0;  // -1 when the mode is not listed
    // The "abc" buttons: shows the input panel and focuses the field, or hides it again.
    virtual void toggleInputPanel(platform::Hwnd field) = 0;
};

// One page of the mode editor: the controls of one settings category, how they are set from
// the edited mode and what they store in it. The editor shows, hides and enables a page's
// controls together; the page decides what its controls do.
class EditorPage {
public:
    explicit EditorPage(PageHost& host) : host_(host) {}
    virtual ~EditorPage() = default;
    EditorPage(const EditorPage&) = delete;
    EditorPage& operator=(const EditorPage&) = delete;

    // Controls made before every other control of the editor (they come first in tab order).
    virtual void createFirst(const LanguageFile&) {}
    // Creates the page's controls, in their tab order.
    virtual void create(const LanguageFile& language) = 0;
    // Fills the lists that do not change with the mode, once after every page is created.
    virtual void fill(const LanguageFile&) {}
    // Sets the controls from the edited mode, mode number `mode`. Stores nothing and does not
    // mark the mode as changed (except what a page says it prepares in the mode).
    virtual void load(int mode) = 0;
    // A WM_COMMAND from a control; false when the control is not the page's.
    virtual bool command(platform::Hwnd sender, std::uint32_t code) = 0;
    // A WM_NOTIFY from a control; false when the control is not the page's.
    virtual bool notify(const platform::Notification&) { return false; }
    // Enables or disables the shown page by its category's flag: every control is enabled when
    // the flag is not 0. Pages with exceptions override it.
    virtual void enable(int flag);
    // Runs on every page whenever any page is shown, before it is shown.
    virtual void beforeAnyPageShown() {}

    // Every control of the page, for showing and hiding.
    [[nodiscard]] const std::vector<platform::Hwnd>& controls() const { return controls_; }

protected:
    // Makes a control at base pixels (scaled here) and counts it as the page's.
    platform::Hwnd add(platform::ControlKind kind, std::wstring_view text, std::uint32_t style, int x, int y,
                       int width, int height);
    // A list entry's text; "" for none.
    [[nodiscard]] std::wstring comboText(platform::Hwnd combo, int position);
    [[nodiscard]] std::wstring selectedText(platform::Hwnd combo);
    [[nodiscard]] bool checked(platform::Hwnd box);
    void setChecked(platform::Hwnd box, bool on);
    void setEnabled(platform::Hwnd control, bool on);
    [[nodiscard]] platform::Ui& ui() { return host_.context().platform.ui; }

    PageHost& host_;
    std::vector<platform::Hwnd> controls_;
};

// Common styles of the editor's controls.
inline constexpr std::uint32_t pageListStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_VSCROLL | platform::WS_TABSTOP
        | platform::CBS_DROPDOWNLIST;
inline constexpr std::uint32_t pageCheckStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_AUTOCHECKBOX;
inline constexpr std::uint32_t pageButtonStyle =
    platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP | platform::BS_PUSHBUTTON;
inline constexpr std::uint32_t pageLabelStyle = platform::WS_CHILD | platform::WS_VISIBLE | platform::SS_LEFT;

}  // namespace cwx
