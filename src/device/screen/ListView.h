#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A report list view ("SysListView32"): a header of columns and rows of texts (ListViewModel).
// A tap on a row selects and marks it (LVN_ITEMCHANGED when it changed, NM_CLICK); a tap
// elsewhere gives the list the focus. Up and Down select the row above or below.
class ListView final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"SysListView32"; }
    void tap(ControlHost& host, platform::Hwnd handle) const override;
    void tapAt(ControlHost& host, platform::Hwnd handle, platform::Point point) const override;
    bool key(ControlHost& host, platform::Hwnd handle, std::uint8_t virtualKey) const override;
    void describe(const ScreenControl& control, ControlView& view) const override;
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
    void dump(nlohmann::json& out, const ControlView& view) const override;

    // Taps the row as a person does: it scrolls into view, becomes selected and marked.
    static void selectRow(ControlHost& host, platform::Hwnd handle, int row);
    // The focus mark inside the border, for lists and trees.
    static void paintFocus(ControlPainter& painter, const ControlView& view);
    // How many rows the list shows below its header.
    [[nodiscard]] static int visibleRows(const ScreenControl& control, int rowHeight);
};

}  // namespace cwx::device
