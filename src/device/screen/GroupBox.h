#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A frame round a group of controls ("Button", BS_GROUPBOX); takes neither taps nor the focus.
class GroupBox final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"Button"; }
    [[nodiscard]] bool interactive() const override { return false; }
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
};

}  // namespace cwx::device
