#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// An edit field ("Edit"): one line or several (ES_MULTILINE), left-aligned or centred
// (ES_CENTER), with a limit, a password character (ES_PASSWORD: '*') and a modified flag
// (EditModel). Typing sends EN_CHANGE per character and EN_MAXTEXT at the limit; the field
// tells EN_SETFOCUS and EN_KILLFOCUS. A tap gives it the focus.
class EditField final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"Edit"; }
    void create(ScreenControl& control, std::wstring_view text) const override;
    [[nodiscard]] std::wstring shownText(const ScreenControl& control) const override;
    [[nodiscard]] std::wstring text(const ScreenControl& control) const override;
    void setText(ControlHost& host, platform::Hwnd handle, std::wstring_view text) const override;
    void tap(ControlHost& host, platform::Hwnd handle) const override;
    bool type(ControlHost& host, platform::Hwnd handle, wchar_t character) const override;
    void focusChanged(ControlHost& host, platform::Hwnd handle, bool gained) const override;
    void describe(const ScreenControl& control, ControlView& view) const override;
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
    void dump(nlohmann::json& out, const ControlView& view) const override;
};

}  // namespace cwx::device
