#include "device/screen/DialogDump.h"

#include <nlohmann/json.hpp>

#include "device/core/DeviceText.h"

namespace cwx::device {

using nlohmann::json;

namespace {
json rectJson(platform::Rect rect) {
    return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

json texts(const std::vector<std::wstring>& values) {
    json out = json::array();
    for (const auto& value : values)
        out.push_back(toUtf8(value));
    return out;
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
    switch (view.kind) {
    case platform::ControlKind::CheckBox: out["checked"] = view.check == platform::BST_CHECKED; break;
    case platform::ControlKind::ComboBox:
        out["items"] = texts(view.entries);
        out["selection"] = view.selection;
        out["dropped"] = view.dropped;
        out["limit"] = view.limit;
        break;
    case platform::ControlKind::Edit:
        out["modified"] = view.modified;
        out["limit"] = view.limit;
        out["passwordChar"] = view.passwordChar == 0 ? "" : toUtf8(std::wstring(1, view.passwordChar));
        out["firstVisibleLine"] = view.firstVisibleLine;
        break;
    case platform::ControlKind::ListView: {
        json columns = json::array();
        for (const auto& column : view.columns)
            columns.push_back({{"title", toUtf8(column.title)}, {"width", column.width}});
        json rows = json::array();
        for (const auto& row : view.rows)
            rows.push_back(texts(row));
        out["columns"] = columns;
        out["items"] = rows;
        out["selection"] = view.selection;
        out["selectionMark"] = view.selectionMark;
        out["topRow"] = view.topRow;
        break;
    }
    case platform::ControlKind::TreeView: {
        json items = json::array();
        for (const auto& row : view.treeRows)
            items.push_back({{"item", row.item},
                             {"text", toUtf8(row.text)},
                             {"path", toUtf8(row.path)},
                             {"depth", row.depth},
                             {"image", row.image},
                             {"expanded", row.expanded},
                             {"hasChildren", row.hasChildren}});
        out["items"] = items;
        out["selection"] = view.treeSelection;
        out["topRow"] = view.topRow;
        break;
    }
    default: break;
    }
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
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace cwx::device
