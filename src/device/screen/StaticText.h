#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A text in the dialog's colours ("Static"): wraps inside its area from the top, left-aligned or
// centred (SS_CENTER); takes neither taps nor the focus.
class StaticText final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"Static"; }
    [[nodiscard]] bool interactive() const override { return false; }
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
};

}  // namespace cwx::device
