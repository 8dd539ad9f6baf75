/*
 * Turns a dialog into indented JSON. dialogJson asks the DeviceUi for the dialog's own data and
 * one ControlView per control; controlJson writes the fields common to all kinds, then lets the
 * control's class add its own.
 */
#include "device/screen/DialogDump.h"

#include <nlohmann/json.hpp>

#include "device/core/DeviceText.h"
#include "device/screen/ControlClass.h"

namespace cwx::device {

using nlohmann::json;

namespace {
json rectJson(platform::Rect rect) {
    return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

json controlJson(const ControlView& view) {
    json out{{"handle", view.handle},
             {"class", toUtf8(view.className)},
             {"text", toUtf8(view.text)},
             {"style", view.style},
             {"rect", rectJson(view.rect)},
             {"visible", view.visible},
             {"enabled", view.enabled},
             {"focus", view.focused}};
    // The class writes into the same object, so its keys must differ from the common ones to leave
    // those intact.
    controlClass(view.kind).dump(out, view);
    return out;
}
}  // namespace

std::string dialogJson(DeviceUi& ui, platform::Hwnd dialog) {
    json controls = json::array();
    for (const ControlView& view : ui.controls(dialog))
        controls.push_back(controlJson(view));
    json out{{"handle", dialog},
             {"title", toUtf8(ui.dialogTitle(dialog))},
             {"rect", rectJson(ui.dialogRect(dialog).value_or(platform::Rect{}))},
             {"visible", ui.isVisible(dialog)},
             {"screen", {{"width", ui.screen().width}, {"height", ui.screen().height}, {"dpi", ui.screen().dpi}}},
             {"controls", controls}};
    // With replace, bytes that are not valid UTF-8 become U+FFFD; the default handler would throw.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace cwx::device
