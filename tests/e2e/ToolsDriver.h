#pragma once
// Acts on the tools window and the dialogs opened from it (all titled "CWXTools") as a person
// would, through cwxdevice's verbs, and reads them back from the dialog description.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/E2eDevice.h"

namespace cwx::e2e {

inline const std::string kModesFolder = "\\Program Files\\CWXTools\\CWXModes\\";

// The value of a key in a tagged settings file's text; "(none)" when the key is missing.
std::string tagValue(const std::string& text, const std::string& key);

class ToolsDriver : public ::testing::Test {
protected:
    void TearDown() override;
    // Starts `CWXTools Tools` and waits for its window.
    void openTools();

    // The dialog in front titled "CWXTools".
    nlohmann::json shown() const;
    std::string firstText() const;
    // Runs a cwxdevice verb that must succeed.
    void act(const std::vector<std::string>& args) const;
    void tap(const std::string& control) const { act({"tap", "CWXTools", control}); }
    void check(const std::string& control, bool on) const { act({"check", "CWXTools", control, on ? "on" : "off"}); }
    void choose(const std::string& control, const std::string& entry) const {
        act({"choose", "CWXTools", control, entry});
    }
    void type(const std::string& text) const { act({"type", "CWXTools", text}); }
    // The shown control standing at base pixels (x, y), and with that width when one is given,
    // as "#N" for the verbs.
    std::string at(int x, int y, int width = 0) const;
    nlohmann::json control(const std::string& place) const;

    std::string modeFile(int mode) const;
    std::string global(const std::string& key) const;

    E2eDevice device;
    std::unique_ptr<BackgroundProcess> tools;
};

}  // namespace cwx::e2e
