/*
 * Drives the tools window of a running CWXTools from a test and reads back what it shows and
 * stores. openTools must succeed first; the dialog is then fetched afresh as JSON on each query,
 * while actions go through cwxdevice. A control is found by its position and named by its index,
 * which stays valid only while the dialog's control list is unchanged.
 */
#include "e2e/ToolsDriver.h"

namespace cwx::e2e {

using nlohmann::json;

std::string tagValue(const std::string& text, const std::string& key) {
    const std::string opening = "<" + key + " : ";
    auto at = text.find(opening);
    if (at == std::string::npos)
        return "(none)";
    at += opening.size();
    return text.substr(at, text.find('>', at) - at);
}

void ToolsDriver::TearDown() {
    // A wait of 0 only asks whether the process has already ended, so the message goes to a window
    // still open.
    if (tools && !tools->waitForExit(0))
        device.run("cwxdevice", {"send", "CWXTools", "16"});
}

void ToolsDriver::openTools() {
    tools = device.start("CWXTools", {"Tools"});
    ASSERT_NE(tools, nullptr);
    ASSERT_TRUE(device.waitForWindow("CWXTools"));
}

// Exceptions are off: output that is not JSON gives a discarded value, which firstText recognises
// as not being an object.
json ToolsDriver::shown() const { return json::parse(device.tool({"dialog", "CWXTools", "--json"}), nullptr, false); }

std::string ToolsDriver::firstText() const {
    json dialog = shown();
    if (!dialog.is_object() || dialog["controls"].empty())
        return "(no dialog)";
    return dialog["controls"][0]["text"].get<std::string>();
}

void ToolsDriver::act(const std::vector<std::string>& args) const {
    auto result = device.run("cwxdevice", args);
    EXPECT_EQ(result.exitCode, 0) << args[0] << " " << (args.size() > 2 ? args[2] : "") << ": " << result.err;
}

std::string ToolsDriver::at(int x, int y, int width) const {
    json dialog = shown();
    // Callers give unscaled coordinates: at 192 dpi or more, x 10 matches a control drawn at 20.
    const int scale = dialog["screen"]["dpi"].get<int>() >= 192 ? 2 : 1;
    const json& controls = dialog["controls"];
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const json& rect = controls[i]["rect"];
        if (controls[i]["visible"] == true && rect["x"] == x * scale && rect["y"] == y * scale &&
            (width == 0 || rect["width"] == width * scale))
            return "#" + std::to_string(i);
    }
    ADD_FAILURE() << "no shown control at " << x << "," << y;
    return "#-1";
}

json ToolsDriver::control(const std::string& place) const {
    return shown()["controls"][std::stoul(place.substr(1))];
}

std::string ToolsDriver::modeFile(int mode) const {
    return device.readDeviceFile(kModesFolder + "CWXMode" + std::to_string(mode) + ".txt");
}

std::string ToolsDriver::global(const std::string& key) const {
    return tagValue(device.readDeviceFile(kModesFolder + "CWXPhone.txt"), key);
}

}  // namespace cwx::e2e
