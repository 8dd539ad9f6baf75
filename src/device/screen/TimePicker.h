#pragma once
#include "device/screen/ControlClass.h"

namespace cwx::device {

// A time-of-day picker ("SysDateTimePick32" with DTS_TIMEFORMAT): shows its time in its format
// (TimePickerModel) with up and down arrows at its right. A tap on the hour or the minute
// gives the picker the focus and makes that part the one the arrows change; a tap on an arrow
// moves it by one, round the clock. Up and Down do the same, Left and Right choose the part.
// Typed digits show as typed until they spell a time ("10:30" or "1030"). Every change of the
// time sends DTN_DATETIMECHANGE.
class TimePicker final : public ControlClass {
public:
    [[nodiscard]] const wchar_t* name() const override { return L"SysDateTimePick32"; }
    void create(ScreenControl& control, std::wstring_view text) const override;
    [[nodiscard]] std::wstring shownText(const ScreenControl& control) const override;
    [[nodiscard]] std::wstring text(const ScreenControl& control) const override;
    void tap(ControlHost& host, platform::Hwnd handle) const override;
    void tapAt(ControlHost& host, platform::Hwnd handle, platform::Point point) const override;
    bool type(ControlHost& host, platform::Hwnd handle, wchar_t character) const override;
    bool key(ControlHost& host, platform::Hwnd handle, std::uint8_t virtualKey) const override;
    void focusChanged(ControlHost& host, platform::Hwnd handle, bool gained) const override;
    void describe(const ScreenControl& control, ControlView& view) const override;
    void paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>& pictures) const override;
    void dump(nlohmann::json& out, const ControlView& view) const override;
};

}  // namespace cwx::device
