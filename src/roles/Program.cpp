#include "roles/Program.h"

#include "apply/ModeApplier.h"
#include "apply/ModeSwitchLock.h"
#include "roles/CommandLine.h"
#include "roles/WakeForSwitch.h"
#include "schedule/Companions.h"
#include "schedule/SwitchScheduler.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"
#include "store/WideText.h"
#include "ui/BuiltInResources.h"
#include "ui/ModeMenu.h"
#include "ui/ModePicker.h"
#include "ui/QuestionDialog.h"
#include "ui/FilePicker.h"
#include "ui/ToolsWindow.h"
#include "watcher/PhoneWatcher.h"

namespace cwx {

Program::Program(platform::Platform& platform, DeviceSettings& settings, std::ostream& notices,
                 std::function<void()> beforeResident)
    : platform_(platform), settings_(settings), notices_(notices), beforeResident_(std::move(beforeResident)) {}

int Program::run(const std::vector<std::wstring>& words) {
    prepareFirstRun(platform_);
    folder_ = installFolder(platform_.processes.moduleFileName());
    platform_.ui.addResources(builtInResources());

    RoleChoice choice = chooseRole(words);
    switch (choice.role) {
    case Role::Picker: pickerRole(); break;
    case Role::Menu: menuRole(); break;
    case Role::Tools: toolsRole(); break;
    case Role::WakeUp: wakeUpRole(); break;
    case Role::ReArm: SwitchScheduler(platform_, settings_).armNextWakeUp(); break;
    case Role::SetMode: setMode(choice.modeWord); break;
    case Role::None: break;
    }
    ensureWatcher();
    return 0;
}

void Program::applyMode(const std::wstring& modePath) {
    ModeApplier applier(platform_, settings_);
    applier.apply(modePath);
    applier.applyNotifications(modePath);
}

void Program::setMode(std::wstring_view word) {
    auto switching = holdModeSwitch(platform_.locks);
    int mode = wtoi(word);
    std::wstring modePath = modeFilePath(folder_, mode);
    {
        TagFile modeFile(platform_.files);
        if (!modeFile.load(modePath))
            return;
        modeFile.close();
    }
    {
        TagFile global(platform_.files);
        global.load(globalSettingsPath(folder_));
        global.set(L"DefaultMode", decimalText(mode));
        global.set(L"SwitchOption", L"1");
        global.save();
        global.close();
    }
    refreshCompanions(platform_.windows);
    applyMode(modePath);
}

void Program::pickerRole() {
    UiContext context{platform_, settings_, folder_};
    ModePicker(context).show();
}

void Program::menuRole() {
    UiContext context{platform_, settings_, folder_};
    ModeMenu(context, [this] { showToolsWindow(); }).show();
}

void Program::toolsRole() {
    showToolsWindow();
    auto switching = holdModeSwitch(platform_.locks);
    std::wstring defaultMode;
    {
        TagFile global(platform_.files);
        global.load(globalSettingsPath(folder_));
        defaultMode = global.get(L"DefaultMode");
        global.close();
    }
    refreshCompanions(platform_.windows);
    applyMode(modeFilePath(folder_, std::wstring_view(defaultMode)));
    SwitchScheduler(platform_, settings_).armNextWakeUp();
}

void Program::wakeUpRole() {
    std::uintptr_t timer = wakeForSwitch(platform_);
    {
        auto switching = holdModeSwitch(platform_.locks);
        SwitchScheduler(platform_, settings_).handleWakeUp();
    }
    // The idle key only has to keep the phone awake while the wake-up is handled.
    if (timer != 0)
        platform_.loop.killTimer(0, timer);
}

void Program::ensureWatcher() {
    if (findTopLevelWindow(platform_.windows, L"CWXWnd") != 0)
        return;
    TagFile global(platform_.files);
    global.load(globalSettingsPath(folder_));
    bool wanted = global.get(L"WatchCalendar") == L"1" || global.get(L"WatchPhone") == L"1";
    global.close();
    if (!wanted)
        return;
    PhoneWatcher watcher(platform_, settings_, [this] { SwitchScheduler(platform_, settings_).armNextWakeUp(); });
    watcher.run(beforeResident_);
}

void Program::showToolsWindow() {
    UiContext context{platform_, settings_, folder_};
    installFilePicker(context);
    ToolsWindow(context, [&context] {
        QuestionDialog(context).ask(L"The mode editor is not available in this version", L"Yes", L"");
    }).show();
}

}  // namespace cwx
