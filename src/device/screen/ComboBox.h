#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A combo box ("COMBOBOX"): a field with a button that opens its list of entries below it. A
// drop-down list (CBS_DROPDOWNLIST) shows the chosen entry; a drop-down (CBS_DROPDOWN) has an
// edit field of its own. Sorted boxes (CBS_SORT) keep their entries in order (ComboModel).
class ComboBox final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"COMBOBOX"; }
    void create(ScreenControl& control, std::wstring_view text) const override;
    [[nodiscard]] std::wstring shownText(const ScreenControl& control) const override;
    [[nodiscard]] std::wstring text(const ScreenControl& control) const override;
    void setText(ControlHost& host, platform::Hwnd handle, std::wstring_view text) const override;
    void tap(ControlHost& host, platform::Hwnd handle) const override;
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
