#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A check box ("Button"): an automatic one (BS_AUTOCHECKBOX) flips when tapped; every tap
// sends BN_CLICKED, and so do Space and Return while it has the focus. Push-like ones (BS_PUSHLIKE) show as a button, pressed while checked;
// multi-line ones (BS_MULTILINE) break their label between words.
class CheckBox final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"Button"; }
    void tap(ControlHost& host, platform::Hwnd handle) const override;
    bool key(ControlHost& host, platform::Hwnd handle, std::uint8_t virtualKey) const override;
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
    void dump(nlohmann::json& out, const ControlView& view) const override;
    // Whether the box flips by itself when tapped.
    [[nodiscard]] static bool automatic(const ScreenControl& control);
};

}  // namespace cwx::device
