#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace cwx {

// What the mode-management dialog does to the mode files "%s\CWXModes\CWXMode%d.txt" and the
// global settings file of the install folder. A mode file exists when it loads as a tag file.
// Every operation reads and writes the files at once; nothing is kept between calls.

struct ListedMode {
    int number = 0;     // the number in the file's name, 1 to 7
    std::wstring name;  // its "Mode Name", never empty
};

// Modes 1 to 7 that have a non-empty "Mode Name", in ascending number. A list entry keeps its
// mode's number, so an action on the entry reaches that very file even when files without a
// name or numbers with gaps sit between them.
[[nodiscard]] std::vector<ListedMode> listNamedModes(platform::FileSystem& files, std::wstring_view folder);

[[nodiscard]] bool modeFileExists(platform::FileSystem& files, std::wstring_view folder, int number);

// Closes the gap one deletion left: every existing mode file above a missing number moves down
// to the lowest free number before it. A move onto an existing file does nothing.
void compactModeFiles(platform::FileSystem& files, std::wstring_view folder);

enum class DeleteOutcome { Deleted, CurrentMode, NotDeleted };

// Deletes mode `number` and compacts the numbering. The mode recorded as the current one
// (DefaultMode) is not deleted: the phone is in that mode and re-applies it when the tools
// window closes. DefaultMode and SwitchMode keep naming the same modes after the numbers above
// the deleted one move down; a SwitchMode that named the deleted mode becomes the current mode.
[[nodiscard]] DeleteOutcome deleteMode(platform::FileSystem& files, std::wstring_view folder, int number);

// Gives mode `number` the name. false when the name is empty or cannot be stored as a value
// (a line break or ">" would break the file's entries), or the file does not load or save.
[[nodiscard]] bool renameMode(platform::FileSystem& files, std::wstring_view folder, int number,
                              std::wstring_view name);

// The number "Add" gives a new mode: the number after the count of existing modes, or, when
// that one is taken (files placed with gaps), the lowest free number; nullopt when 1 to 7 all
// exist. An existing mode is never overwritten.
[[nodiscard]] std::optional<int> newModeNumber(platform::FileSystem& files, std::wstring_view folder);

// Copies mode `basedOn` to the new number and names the copy. The new number, or nullopt when
// no number is free, the name is not storable, or the copy failed (then nothing is left behind).
[[nodiscard]] std::optional<int> addMode(platform::FileSystem& files, std::wstring_view folder, int basedOn,
                                         std::wstring_view name);

struct CopyReport {
    int copied = 0;
    int failed = 0;  // files that existed at the source and could not be written
};

// Backup into folder F: creates "F\CWXModes" (an existing one is fine) and copies every existing
// mode file and the global settings file there, overwriting. When the folder cannot be made,
// every file counts as failed.
[[nodiscard]] CopyReport backupModes(platform::FileSystem& files, std::wstring_view folder, std::wstring_view target);

// Restore from folder F: copies "F\CWXMode%d.txt" over mode file N for every N whose backup
// file exists and loads, and "F\CWXPhone.txt" over the global settings file, overwriting.
// Modes the backup does not hold stay as they are.
[[nodiscard]] CopyReport restoreModes(platform::FileSystem& files, std::wstring_view folder, std::wstring_view source);

}  // namespace cwx
