#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A time-of-day picker ("SysDateTimePick32" with DTS_TIMEFORMAT): shows its time in its format
// (TimePickerModel); typing a time changes it and sends DTN_DATETIMECHANGE. A tap gives it the
// focus.
class TimePicker final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"SysDateTimePick32"; }
    void create(ScreenControl& control, std::wstring_view text) const override;
    [[nodiscard]] std::wstring shownText(const ScreenControl& control) const override;
    [[nodiscard]] std::wstring text(const ScreenControl& control) const override;
    void tap(ControlHost& host, platform::Hwnd handle) const override;
    bool type(ControlHost& host, platform::Hwnd handle, wchar_t character) const override;
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
};

}  // namespace cwx::device
