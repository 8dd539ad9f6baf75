#include "roles/Program.h"

#include <clocale>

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
#include "ui/editor/ModeEditor.h"
#include "watcher/PhoneWatcher.h"

namespace cwx {

namespace {

// What the user types and picks on the screens (lists, combo boxes, file names) follows the case
// rules of the whole character set. Only the screens need them: a start that shows none does not
// load them.
void useUnicodeCaseRules() { std::setlocale(LC_CTYPE, "C.UTF-8"); }

}  // namespace

Program::Program(platform::Platform& platform, DeviceSettings& settings, Notices notices,
                 std::function<void()> beforeResident)
    : platform_(platform), settings_(settings), notices_(std::move(notices)), beforeResident_(std::move(beforeResident)) {}

int Program::run(const std::vector<std::wstring>& words) {
    prepareFirstRun(platform_);
    folder_ = installFolder(platform_.processes.moduleFileName());
    platform_.ui.addResources(builtInResources());

    RoleChoice choice = chooseRole(words);
    SetModeResult result = SetModeResult::Done;
    switch (choice.role) {
    case Role::Picker: pickerRole(); break;
    case Role::Menu: menuRole(); break;
    case Role::Tools: toolsRole(); break;
    case Role::WakeUp: wakeUpRole(); break;
    case Role::ReArm: SwitchScheduler(platform_, settings_).armNextWakeUp(); break;
    case Role::SetMode: result = setMode(choice.modeWord); break;
    case Role::None: break;
    }
    ensureWatcher();
    switch (result) {
    case SetModeResult::Done: return 0;
    case SetModeResult::Failed: return 1;
    case SetModeResult::NoSuchMode: return 2;
    }
    return 1;
}

bool Program::applyMode(const std::wstring& modePath) {
    ModeApplier applier(platform_, settings_);
    ApplyFailures failures = applier.apply(modePath);
    ApplyFailures notifications = applier.applyNotifications(modePath);
    failures.insert(failures.end(), notifications.begin(), notifications.end());
    if (failures.empty())
        return true;
    std::wstring what = modePath + L" was not applied whole:";
    for (const auto& failure : failures)
        what += L" " + failure + L";";
    what.pop_back();
    reportFailure("mode.incomplete", what);
    return false;
}

void Program::reportFailure(std::string_view event, const std::wstring& what) {
    platform_.log.report(event, what);
    notices_("CWXTools: " + narrowText(what) + "\n");
}

std::wstring Program::existingModes() {
    std::wstring listed;
    for (int mode = 1; mode <= 7; ++mode) {
        TagFile modeFile(platform_.files);
        if (!modeFile.load(modeFilePath(folder_, mode)))
            continue;
        std::wstring name = modeFile.get(L"Mode Name");
        listed += (listed.empty() ? L"" : L", ") + decimalText(mode) + (name.empty() ? L"" : L" " + name);
    }
    return listed.empty() ? L"there are no modes" : L"the modes are " + listed;
}

Program::SetModeResult Program::setMode(std::wstring_view word) {
    auto switching = holdModeSwitch(platform_.locks);
    int mode = wtoi(word);
    std::wstring modePath = modeFilePath(folder_, mode);
    {
        TagFile modeFile(platform_.files);
        if (!modeFile.load(modePath)) {
            if (modeFile.loadResult() == LoadResult::TooLarge) {
                reportFailure("mode.unread", modePath + L" is larger than " +
                                                 decimalText(static_cast<long long>(maxSettingsFileBytes)) +
                                                 L" bytes and was not read; nothing was changed");
                return SetModeResult::Failed;
            }
            // The word is read as the phone reads it (leading digits; none read as 0): the mode it
            // names is said, with the modes there are.
            std::wstring why = modeFile.loadResult() == LoadResult::Empty ? L" is empty" : L" does not exist";
            reportFailure("mode.missing", L"SetMode " + std::wstring(word) + L": there is no mode " +
                                              decimalText(mode) + L" (" + modePath + why + L"); " + existingModes() +
                                              L"; nothing was changed");
            return SetModeResult::NoSuchMode;
        }
        modeFile.close();
    }
    const std::wstring globalPath = globalSettingsPath(folder_);
    // Room for writing the mode in force back, should the switch fail on a full disk: a copy
    // of the global file of the same size is kept while the mode is applied, and deleted
    // before the global file is written back.
    const std::wstring reservePath = globalPath + L".previous";
    std::wstring previousMode;
    std::wstring previousOption;
    bool recorded = false;
    bool reserved = false;
    {
        TagFile global(platform_.files);
        bool loaded = global.load(globalPath) != 0;
        const std::wstring original = global.text();
        previousMode = global.get(L"DefaultMode");
        previousOption = global.get(L"SwitchOption");
        global.set(L"DefaultMode", decimalText(mode));
        global.set(L"SwitchOption", L"1");
        // The mode in force chosen again changes nothing in the file: nothing to write, nor to
        // write back.
        const bool changed = global.text() != original;
        if (loaded && changed)
            reserved = platform_.files.writeFile(reservePath, narrowText(original));
        recorded = (!changed || global.save()) && loaded;
        if (loaded && !recorded)
            reportFailure("mode.unrecorded", globalPath + L" could not be written: mode " + decimalText(mode) +
                                                 L" is not recorded as the current mode");
        global.close();
        if (loaded && !recorded) {
            if (reserved)
                (void)platform_.files.deleteFile(reservePath);
            return SetModeResult::Failed;
        }
    }
    refreshCompanions(platform_.windows);
    bool whole = applyMode(modePath);
    if (reserved)
        (void)platform_.files.deleteFile(reservePath);
    if (whole)
        return SetModeResult::Done;
    // What is recorded must not claim a mode that was not applied: the mode in force before
    // is recorded again, unless another start has recorded a mode of its own meanwhile.
    if (recorded) {
        TagFile global(platform_.files);
        if (global.load(globalPath) && global.get(L"DefaultMode") == decimalText(mode)) {
            global.set(L"DefaultMode", previousMode);
            global.set(L"SwitchOption", previousOption);
            if (global.save())
                refreshCompanions(platform_.windows);
            else
                reportFailure("mode.unrecorded", globalPath + L" could not be written back: it names mode " +
                                                     decimalText(mode) + L", which was not applied whole");
        }
    }
    return SetModeResult::Failed;
}

void Program::pickerRole() {
    useUnicodeCaseRules();
    UiContext context{platform_, settings_, folder_};
    ModePicker(context).show();
}

void Program::menuRole() {
    useUnicodeCaseRules();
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
    // A mode that cannot be applied whole is reported; re-arming goes on all the same.
    (void)applyMode(modeFilePath(folder_, std::wstring_view(defaultMode)));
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
    PhoneWatcher watcher(
        platform_, settings_, [this] { SwitchScheduler(platform_, settings_).armNextWakeUp(); },
        [this] {
            auto switching = holdModeSwitch(platform_.locks);
            SwitchScheduler(platform_, settings_).followClockChange();
        });
    watcher.run(beforeResident_);
}

void Program::showToolsWindow() {
    useUnicodeCaseRules();
    UiContext context{platform_, settings_, folder_};
    installFilePicker(context);
    ToolsWindow(context, [&context] { ModeEditor(context).show(); }).show();
}

}  // namespace cwx
