#include "device/screen/TimePicker.h"

#include "device/screen/ControlPainter.h"

namespace cwx::device {

using platform::Hwnd;

namespace {
ScreenControl* pickerOf(ControlHost& host, Hwnd handle) {
    ScreenControl* control = host.find(handle);
    return control && control->kind == platform::ControlKind::TimePicker ? control : nullptr;
}
}  // namespace

void TimePicker::create(ScreenControl& control, std::wstring_view) const { control.time.format = L"H:mm:ss"; }

std::wstring TimePicker::shownText(const ScreenControl& control) const { return control.time.shown(); }

std::wstring TimePicker::text(const ScreenControl& control) const { return control.time.shown(); }

void TimePicker::tap(ControlHost& host, Hwnd handle) const { host.setFocus(handle); }

bool TimePicker::type(ControlHost& host, Hwnd handle, wchar_t character) const {
    ScreenControl* control = pickerOf(host, handle);
    if (!control)
        return false;
    if (control->time.type(character)) {
        host.syncTitle(handle);
        host.notify(handle, {0, platform::DTN_DATETIMECHANGE});
    }
    return true;
}

void TimePicker::paint(ControlPainter& painter, const ControlView& view, const std::vector<Image>&) const {
    Image& image = painter.image();
    image.fill(view.rect, view.enabled ? ControlPainter::white : ControlPainter::face);
    image.frame(view.rect, ControlPainter::fieldBorder);
    painter.text(view.rect, view.text, ControlPainter::Align::Left, view.enabled ? ControlPainter::black : ControlPainter::greyText);
}

}  // namespace cwx::device
