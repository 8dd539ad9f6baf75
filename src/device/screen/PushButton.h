#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A push button ("Button", BS_PUSHBUTTON): a tap, or Return or Space while it has the focus,
// sends BN_CLICKED.
class PushButton final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"Button"; }
    void tap(ControlHost& host, platform::Hwnd handle) const override;
    bool key(ControlHost& host, platform::Hwnd handle, std::uint8_t virtualKey) const override;
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
};

}  // namespace cwx::device
