/*
 * Checks that the launcher derives the path of CWXTools.exe from its own module path and asks for
 * exactly one process start, whether or not that start succeeds. RecordingProcesses supplies the
 * module path and captures the requests, so no real process runs.
 */
#include "shortcut/ShortcutLauncher.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct ProgramPathCase {
    std::wstring moduleFileName;
    std::wstring expected;
};

TEST(ShortcutLauncher, BuildsTheToolsPathFromItsOwnFolder) {
    // Only the part after the last backslash is replaced, whatever the launcher itself is called.
    // A name without a backslash has an empty folder, so the result begins at the root:
    // NoFolder.exe gives \CWXTools.exe.
    const std::vector<ProgramPathCase> cases = {
        {L"\\Program Files\\CWXTools\\CWXToolsShortCut.exe", L"\\Program Files\\CWXTools\\CWXTools.exe"},
        {L"\\Windows\\Start Menu\\Programs\\Shortcut.exe", L"\\Windows\\Start Menu\\Programs\\CWXTools.exe"},
        {L"\\CWXToolsShortCut.exe", L"\\CWXTools.exe"},
        {L"NoFolder.exe", L"\\CWXTools.exe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cwx::toolsProgramPath(c.moduleFileName), c.expected) << std::string(c.moduleFileName.begin(), c.moduleFileName.end());
}

class RecordingProcesses final : public cwx::platform::Processes {
public:
    std::wstring module;
    bool accept = true;
    std::vector<std::pair<std::wstring, std::wstring>> started;
    std::wstring moduleFileName() override { return module; }
    // The request is recorded before the preset answer is returned, so a refused start still
    // counts in started.
    bool createProcess(std::wstring_view path, std::wstring_view commandLine) override {
        started.emplace_back(path, commandLine);
        return accept;
    }
    bool shellExecute(std::wstring_view) override { return false; }
};

TEST(ShortcutLauncher, StartsToolsOnceWithTheToolsCommandLine) {
    RecordingProcesses processes;
    processes.module = L"\\Program Files\\CWXTools\\CWXToolsShortCut.exe";
    cwx::launchTools(processes);
    ASSERT_EQ(processes.started.size(), 1u);
    EXPECT_EQ(processes.started[0].first, L"\\Program Files\\CWXTools\\CWXTools.exe");
    EXPECT_EQ(processes.started[0].second, L"Tools");
}

TEST(ShortcutLauncher, AFailedStartIsNotRetried) {
    RecordingProcesses processes;
    processes.module = L"\\Program Files\\CWXTools\\CWXToolsShortCut.exe";
    // With a refusal, a retry would show up as a second entry.
    processes.accept = false;
    cwx::launchTools(processes);
    EXPECT_EQ(processes.started.size(), 1u);
}

}  // namespace
