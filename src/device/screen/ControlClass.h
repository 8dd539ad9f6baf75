#pragma once
// What a kind of control does: one class per kind (StaticText.h, PushButton.h, ComboBox.h, ...)
// holds how it is set up, what it shows, where it takes taps and what a tap, a drag or a key
// does to it, how it is drawn and what its dump tells. The screen (DeviceUi) keeps the controls
// and dialogs, checks that a person could act at all, and hands the act to the control's kind.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "device/screen/ScreenControl.h"
#include "platform/Keyboard.h"
#include "platform/Ui.h"

namespace cwx::device {

class ControlPainter;

class ControlClass {
public:
    virtual ~ControlClass() = default;
    // The window class ("Button", "COMBOBOX", ...).
    [[nodiscard]] virtual const wchar_t* name() const = 0;

    // Sets a new control up from its style and text.
    virtual void create(ScreenControl& control, std::wstring_view text) const;
    // The text as shown, which other processes see as the window's title.
    [[nodiscard]] virtual std::wstring shownText(const ScreenControl& control) const { return control.text; }
    // The text the program reads back (Ui::text).
    [[nodiscard]] virtual std::wstring text(const ScreenControl& control) const { return control.text; }
    // The program sets the text (Ui::setText).
    virtual void setText(ControlHost& host, platform::Hwnd handle, std::wstring_view text) const;

    // Whether a tap or the tab key can give it the keyboard focus; static texts and group
    // boxes take neither taps nor the focus.
    [[nodiscard]] virtual bool interactive() const { return true; }
    // Where it takes taps, in its dialog: its rectangle, unless its kind says otherwise.
    [[nodiscard]] virtual platform::Rect tapArea(const ScreenControl& control, int scale) const;
    // Where it lies over the controls created before it (an open list); none by default.
    [[nodiscard]] virtual std::optional<platform::Rect> overlay(const ScreenControl& control, int scale) const;

    // A tap on the control as a whole, from the tool's verbs: what a tap in its middle does.
    virtual void tap(ControlHost& host, platform::Hwnd handle) const;
    // A tap at a point of its tap area or overlay, in dialog coordinates.
    virtual void tapAt(ControlHost& host, platform::Hwnd handle, platform::Point point) const;
    // A finger moved from one point to another, both in dialog coordinates; false when the
    // control does not follow a drag (the drag is then a tap where it ended).
    virtual bool drag(ControlHost& host, platform::Hwnd handle, platform::Point from, platform::Point to) const;
    // A character typed while it has the focus; false when the control does not take it.
    virtual bool type(ControlHost& host, platform::Hwnd handle, wchar_t character) const;
    // A key (VK_UP, VK_RETURN, ...) pressed while it has the focus; false when the control does
    // not use it, and the dialog's own handling takes it.
    virtual bool key(ControlHost& host, platform::Hwnd handle, std::uint8_t virtualKey) const;
    // It was hidden or disabled: what it had open closes, silently.
    virtual void close(ControlHost& host, platform::Hwnd handle) const;
    // It gained or lost the keyboard focus.
    virtual void focusChanged(ControlHost& host, platform::Hwnd handle, bool gained) const;

    // Fills in what its kind shows beyond the common fields.
    virtual void describe(const ScreenControl& control, ControlView& view) const;
    // Draws the control; pictures are a tree view's picture list.
    virtual void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const = 0;
    // Draws what lies over every control (an open list).
    virtual void paintOverlay(ControlPainter& painter, const ControlView& view) const;
    // Adds what its kind holds to the control's JSON (entries, rows, items, flags).
    virtual void dump(nlohmann::json& out, const ControlView& view) const;
};

// The class of a kind of control.
[[nodiscard]] const ControlClass& controlClass(platform::ControlKind kind);

}  // namespace cwx::device
