#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A combo box ("COMBOBOX"): a field with a button that opens its list of entries. A drop-down
// list (CBS_DROPDOWNLIST) shows the chosen entry; a drop-down (CBS_DROPDOWN) has an edit field
// of its own. Sorted boxes (CBS_SORT) keep their entries in order (ComboModel).
//
// Closed, the box takes taps on its field only; the rest of its rectangle is the height its
// list may open to. The open list lies over the controls below (or above, where there is more
// room) inside its dialog, shows a scroll bar when its entries do not fit, and starts with the
// chosen entry in view. A tap on an entry chooses it (CBN_SELCHANGE when it changed,
// CBN_SELENDOK, CBN_CLOSEUP); a tap on the field, or anywhere outside the list, closes it
// (CBN_SELENDCANCEL, CBN_CLOSEUP), and so does the focus leaving it. The list scrolls by its
// arrows, by a tap beside the thumb, by dragging the thumb or the entries, and by keys. Keys of
// the open list: Up, Down, Page Up, Page Down, Home and End move, Return chooses, Escape
// closes, a letter moves to the next entry starting with it. Closed: Return, Space and F4 open
// it, a letter chooses the next entry starting with it (CBN_SELCHANGE, CBN_SELENDOK).
class ComboBox final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"COMBOBOX"; }
    void create(ScreenControl& control, std::wstring_view text) const override;
    [[nodiscard]] std::wstring shownText(const ScreenControl& control) const override;
    [[nodiscard]] std::wstring text(const ScreenControl& control) const override;
    void setText(ControlHost& host, platform::Hwnd handle, std::wstring_view text) const override;
    [[nodiscard]] platform::Rect tapArea(const ScreenControl& control, int scale) const override;
    [[nodiscard]] std::optional<platform::Rect> overlay(const ScreenControl& control, int scale) const override;
    void tap(ControlHost& host, platform::Hwnd handle) const override;
    void tapAt(ControlHost& host, platform::Hwnd handle, platform::Point point) const override;
    bool drag(ControlHost& host, platform::Hwnd handle, platform::Point from, platform::Point to) const override;
    bool key(ControlHost& host, platform::Hwnd handle, std::uint8_t virtualKey) const override;
    void focusChanged(ControlHost& host, platform::Hwnd handle, bool gained) const override;
    bool type(ControlHost& host, platform::Hwnd handle, wchar_t character) const override;
    void close(ControlHost& host, platform::Hwnd handle) const override;
    void describe(const ScreenControl& control, ControlView& view) const override;
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
    void paintOverlay(ControlPainter& painter, const ControlView& view) const override;
    void dump(nlohmann::json& out, const ControlView& view) const override;

    // Opens the list, picks the entry and closes it, as a person does: CBN_DROPDOWN,
    // CBN_SELCHANGE when the selection changed, CBN_SELENDOK, CBN_CLOSEUP.
    static void choose(ControlHost& host, platform::Hwnd handle, int position);
};

}  // namespace cwx::device
