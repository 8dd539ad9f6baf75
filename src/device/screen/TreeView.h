#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A tree view ("SysTreeView32"): items with pictures from its picture list, expand buttons
// (TVS_HASBUTTONS) and children added lazily (TreeViewModel). A tap on an item's button
// expands or collapses it (TVN_ITEMEXPANDINGW, whose non-zero answer keeps it as it is, then
// TVN_ITEMEXPANDEDW); a tap on the item selects it (TVN_SELCHANGEDW when it changed, NM_CLICK
// with the point). Up and Down select the item above or below; Right expands the selected item,
// Left collapses it (or selects its parent), Return expands or collapses it. With TVS_HASLINES
// dotted lines join the items to their parents and siblings. Pictures are drawn at the
// screen's scale.
class TreeView final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"SysTreeView32"; }
    void tap(ControlHost& host, platform::Hwnd handle) const override;
    void tapAt(ControlHost& host, platform::Hwnd handle, platform::Point point) const override;
    bool key(ControlHost& host, platform::Hwnd handle, std::uint8_t virtualKey) const override;
    void describe(const ScreenControl& control, ControlView& view) const override;
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
    void dump(nlohmann::json& out, const ControlView& view) const override;

    // The item shown at a point of the tree's client area; 0 beside every item.
    [[nodiscard]] static platform::TreeItem hitTest(const ScreenControl& control, platform::Point point, int rowHeight);
    // Whether the item is one of the shown rows.
    [[nodiscard]] static bool shows(const ScreenControl& control, platform::TreeItem item);
    // Taps an item's expand button; taps an item.
    static void expandItem(ControlHost& host, platform::Hwnd handle, platform::TreeItem item, bool expand);
    static void clickItem(ControlHost& host, platform::Hwnd handle, platform::TreeItem item);
};

}  // namespace cwx::device
