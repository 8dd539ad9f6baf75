/*
 * Gives dialog tests a prepared program on a recording platform: files, registry, resources and
 * the UiContext that the dialogs take. A test stores settings through the helpers, names with
 * whileShown what happens while a dialog is open, shows the dialog, and then reads the settings or
 * the call log. The settings helpers load the file anew on each call, so they see what the program
 * saved and not what it holds in memory.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "apply/PlatformDeviceSettings.h"
#include "store/SettingsFiles.h"
#include "store/TagFile.h"
#include "support/RecordingPlatform.h"
#include "ui/BuiltInResources.h"
#include "ui/DialogFramework.h"

namespace cwx::test {

inline constexpr wchar_t kFolder[] = L"\\Program Files\\CWXTools";

// The program's files after first run, the recording platform and its headless screen. A
// dialog's modal loop runs whatever whileShown was given, as a person would act on it.
class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        test.files.put(std::wstring(kFolder) + L"\\CWXTools.exe", "binary");
        test.registry.put(platform::RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Volume",
                          platform::dwordValue(0));
        prepareFirstRun(test.platform);
        test.ui.addResources(builtInResources());
    }

    // Called with the newest dialog each time a modal loop waits.
    void whileShown(std::function<void(platform::Hwnd dialog)> act) {
        // act is captured by copy because the loop calls it after whileShown has returned;
        // whatever act holds by reference must still be alive then. A second call replaces the
        // first act.
        test.loop.onRun = [this, act] {
            auto dialogs = test.ui.dialogs();
            if (!dialogs.empty())
                act(dialogs.front());
        };
    }

    // Loads the file before setting one key, so that the other keys survive the save.
    void setGlobal(std::wstring_view key, std::wstring_view value) {
        TagFile global(test.files);
        global.load(globalSettingsPath(kFolder));
        global.set(key, value);
        global.save();
    }
    std::wstring global(std::wstring_view key) {
        TagFile global(test.files);
        global.load(globalSettingsPath(kFolder));
        return global.get(key);
    }
    void nameMode(int mode, std::wstring_view name) {
        TagFile file(test.files);
        file.load(modeFilePath(kFolder, mode));
        file.set(L"Mode Name", name);
        file.save();
    }
    void removeMode(int mode) { test.files.deleteFile(modeFilePath(kFolder, mode)); }
    // A missing value also reads as 0, the volume that the constructor stores.
    std::uint32_t volume() {
        return test.registry.dword(platform::RegistryRoot::CurrentUser, L"\\ControlPanel\\Volume", L"Volume").value_or(0);
    }
    // Gives the place in the log of the first call that starts with prefix, or -1, so comparing
    // two places shows which call came first. Searching backwards from position 0 can match only
    // at the start of a call.
    std::ptrdiff_t indexOf(std::string_view prefix) {
        auto& calls = test.log.calls;
        auto found = std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
        return found == calls.end() ? -1 : found - calls.begin();
    }

    // A companion tray window that notes, when told of a change, what DefaultMode then is.
    platform::Hwnd addTray() {
        return test.windows.createWindow(L"TrayClass", L"CWXTray", 0,
                                         [this](platform::Hwnd, std::uint32_t message, platform::WParam, platform::LParam) {
                                             // The file is read at the moment of the message, so a
                                             // DefaultMode saved only after the tray is told would
                                             // show up here as the old value.
                                             if (message == platform::WM_USER + 552)
                                                 defaultModeAtRefresh = global(L"DefaultMode");
                                             return platform::LResult(0);
                                         });
    }

    // Members are built in the order they are declared, so test has to come first and settings
    // before context, which takes both.
    TestPlatform test;
    PlatformDeviceSettings settings{test.platform};
    UiContext context{test.platform, settings, kFolder};
    // The starting text tells a tray that was never told apart from an empty DefaultMode.
    std::wstring defaultModeAtRefresh = L"(not told)";
};

}  // namespace cwx::test
