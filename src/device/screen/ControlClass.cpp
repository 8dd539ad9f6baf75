/*
 * Supplies the behaviour a kind of control falls back on when it overrides nothing, and finds the
 * object that stands for a kind. The defaults take no drag, character or key, open nothing over
 * other controls and draw nothing extra. The kind objects hold no state of a particular control:
 * what a control has lives in its ScreenControl, reached through the host by handle. DeviceUi gets
 * the object from controlClass() and calls its methods with that handle.
 */
#include "device/screen/ControlClass.h"

#include "device/screen/CheckBox.h"
#include "device/screen/ComboBox.h"
#include "device/screen/EditField.h"
#include "device/screen/GroupBox.h"
#include "device/screen/ListView.h"
#include "device/screen/PushButton.h"
#include "device/screen/StaticText.h"
#include "device/screen/TimePicker.h"
#include "device/screen/TreeView.h"

namespace cwx::device {

using platform::Hwnd;
using platform::Point;
using platform::Rect;

void ControlClass::create(ScreenControl&, std::wstring_view) const {}

// An unknown handle changes nothing here. The stored text has to be replaced before syncTitle(),
// which works out the title from it.
void ControlClass::setText(ControlHost& host, Hwnd handle, std::wstring_view text) const {
    if (ScreenControl* control = host.find(handle))
        control->text = std::wstring(text);
    host.syncTitle(handle);
}

Rect ControlClass::tapArea(const ScreenControl& control, int) const { return control.rect; }

std::optional<Rect> ControlClass::overlay(const ScreenControl&, int) const { return std::nullopt; }

void ControlClass::tap(ControlHost&, Hwnd) const {}

// The point is dropped, so a kind that cares where it was hit must override this one and not just
// tap().
void ControlClass::tapAt(ControlHost& host, Hwnd handle, Point) const { tap(host, handle); }

bool ControlClass::drag(ControlHost&, Hwnd, Point, Point) const { return false; }

bool ControlClass::type(ControlHost&, Hwnd, wchar_t) const { return false; }

bool ControlClass::key(ControlHost&, Hwnd, std::uint8_t) const { return false; }

void ControlClass::close(ControlHost&, Hwnd) const {}

void ControlClass::focusChanged(ControlHost&, Hwnd, bool) const {}

void ControlClass::describe(const ScreenControl&, ControlView&) const {}

void ControlClass::paintOverlay(ControlPainter&, const ControlView&) const {}

void ControlClass::dump(nlohmann::json&, const ControlView&) const {}

// The objects are built once, on the first call, and shared by all controls of their kind, so the
// returned reference stays valid while the program runs.
const ControlClass& controlClass(platform::ControlKind kind) {
    static const StaticText staticText;
    static const PushButton pushButton;
    static const CheckBox checkBox;
    static const GroupBox groupBox;
    static const ComboBox comboBox;
    static const EditField editField;
    static const ListView listView;
    static const TreeView treeView;
    static const TimePicker timePicker;
    switch (kind) {
    case platform::ControlKind::StaticText: return staticText;
    case platform::ControlKind::PushButton: return pushButton;
    case platform::ControlKind::CheckBox: return checkBox;
    case platform::ControlKind::GroupBox: return groupBox;
    case platform::ControlKind::ComboBox: return comboBox;
    case platform::ControlKind::Edit: return editField;
    case platform::ControlKind::ListView: return listView;
    case platform::ControlKind::TreeView: return treeView;
    case platform::ControlKind::TimePicker: return timePicker;
    }
    // Reached for a value outside the cases above.
    return staticText;
}

}  // namespace cwx::device
