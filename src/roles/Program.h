#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apply/DeviceSettings.h"
#include "platform/Platform.h"

namespace cwx {

// One start of CWXTools: first-run preparation, exactly one role chosen by the command line,
// then ensureWatcher. Operations that this build does not have yet say so through `notices`
// (one line at a time, its end of line included) and do nothing else. A switch that could not
// be applied whole says so through `notices` and in the phone's log.
class Program {
public:
    // beforeResident runs when this process stays on as the watcher, once its window is there.
    using Notices = std::function<void(std::string_view line)>;

    Program(platform::Platform& platform, DeviceSettings& settings, Notices notices,
            std::function<void()> beforeResident = {});

    // Words after the program name. Returns 0; 1 when "SetMode" could not record or apply its
    // mode whole; 2 when the mode "SetMode" names has no file (said on `notices` and in the
    // phone's log with the modes there are; nothing is applied or recorded).
    int run(const std::vector<std::wstring>& words);
    void ensureWatcher();

private:
    enum class SetModeResult { Done, Failed, NoSuchMode };
    [[nodiscard]] SetModeResult setMode(std::wstring_view word);
    // "the modes are 1 Mute, 2 Quiet, 3 Normal": the modes 1 to 7 whose files load, with their names.
    [[nodiscard]] std::wstring existingModes();
    void pickerRole();
    void menuRole();
    void toolsRole();
    void wakeUpRole();
    // apply, then applyNotifications; true when the mode was applied whole, else the failures
    // are reported.
    bool applyMode(const std::wstring& modePath);
    void reportFailure(std::string_view event, const std::wstring& what);
    void showToolsWindow();

    platform::Platform& platform_;
    DeviceSettings& settings_;
    Notices notices_;
    std::function<void()> beforeResident_;
    std::wstring folder_;
};

}  // namespace cwx
