/*
 * Answers from the window table alone whether a title is in use; rows of ended processes may
 * remain there, so owners are checked until one is alive.
 */
#include "device/station/TopLevelWindows.h"

#include "device/station/ProcessIdentity.h"

namespace cwx::device {

std::unique_ptr<WindowTable> openExistingWindowTable(const std::filesystem::path& stateFolder) {
    return WindowTable::open(stateFolder / "windows.db", WindowTable::Missing::Fail);
}

bool liveTopLevelWindowExists(WindowTable& table, std::string_view title) {
    for (const auto& owner : table.topLevelOwners(title))
        if (isAlive(owner))
            return true;
    return false;
}

}  // namespace cwx::device
