#include "shortcut/ShortcutLauncher.h"

namespace cwx {

std::wstring toolsProgramPath(std::wstring_view moduleFileName) {
    auto cut = moduleFileName.rfind(L'\\');
    std::wstring folder(cut == std::wstring_view::npos ? std::wstring_view() : moduleFileName.substr(0, cut));
    return folder + L"\\CWXTools.exe";
}

void launchTools(platform::Processes& processes) {
    // A start that fails shows nothing: the shortcut has no window to show it in.
    [[maybe_unused]] bool started =
        processes.createProcess(toolsProgramPath(processes.moduleFileName()), L"Tools");
}

}  // namespace cwx
