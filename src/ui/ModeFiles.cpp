/*
 * Keeps the numbered mode files and the global settings that refer to them consistent while modes
 * are listed, renamed, added, deleted, backed up and restored. Each operation loads what it needs
 * from disk through a TagFile, and a file counts as a mode when that load returns 1. Deleting
 * closes the gap in the numbers and then rewrites the settings that hold a mode number, using the
 * map closeGaps returns. Adding is a copy followed by a rename, undone if the rename fails.
 */
#include "ui/ModeFiles.h"

#include <array>

#include "store/SettingsFiles.h"
#include "store/TagFile.h"
#include "store/WideText.h"

namespace cwx {

namespace {

constexpr int kMaxModes = 7;

// Loads a TagFile of its own, so the value comes from disk and not from another object's memory.
std::wstring readKey(platform::FileSystem& files, const std::wstring& path, std::wstring_view key) {
    TagFile file(files);
    file.load(path);
    return file.get(key);
}

bool storableName(std::wstring_view name) {
    return !name.empty() && name.find_first_of(L"\r\n>") == std::wstring_view::npos;
}

std::wstring backupFolderOf(std::wstring_view target) { return std::wstring(target) + L"\\CWXModes"; }

// Moves the existing modes down over the gaps; result[old number] is the new number (0 for none).
std::array<int, kMaxModes + 1> closeGaps(platform::FileSystem& files, std::wstring_view folder) {
    std::array<int, kMaxModes + 1> moved{};
    int target = 1;
    for (int number = 1; number <= kMaxModes; ++number) {
        if (!modeFileExists(files, folder, number))
            continue;
        if (number != target && !modeFileExists(files, folder, target) &&
            files.moveFile(modeFilePath(folder, number), modeFilePath(folder, target))) {
            moved[std::size_t(number)] = target++;
            continue;
        }
        // Reached when the mode already sits at its place or could not be moved. The next target
        // lies behind it, so later modes never slip in front of it.
        moved[std::size_t(number)] = number;
        target = number + 1;
    }
    return moved;
}

}  // namespace

std::vector<ListedMode> listNamedModes(platform::FileSystem& files, std::wstring_view folder) {
    std::vector<ListedMode> modes;
    for (int number = 1; number <= kMaxModes; ++number) {
        std::wstring name = readKey(files, modeFilePath(folder, number), L"Mode Name");
        if (!name.empty())
            modes.push_back({number, std::move(name)});
    }
    return modes;
}

bool modeFileExists(platform::FileSystem& files, std::wstring_view folder, int number) {
    TagFile file(files);
    return file.load(modeFilePath(folder, number)) == 1;
}

void compactModeFiles(platform::FileSystem& files, std::wstring_view folder) { (void)closeGaps(files, folder); }

DeleteOutcome deleteMode(platform::FileSystem& files, std::wstring_view folder, int number) {
    if (number < 1 || number > kMaxModes)
        return DeleteOutcome::NotDeleted;
    TagFile global(files);
    global.load(globalSettingsPath(folder));
    int current = wtoi(global.get(L"DefaultMode"));
    // Must be tested before the file is deleted, since nothing below could bring it back.
    if (current == number)
        return DeleteOutcome::CurrentMode;
    if (!files.deleteFile(modeFilePath(folder, number)))
        return DeleteOutcome::NotDeleted;
    auto moved = closeGaps(files, folder);
    auto renumber = [&](std::wstring_view key, int fallback) {
        int old = wtoi(global.get(key));
        if (old < 1 || old > kMaxModes)
            return;
        // With modes 1 to 5, DefaultMode 5 and SwitchMode 3, deleting 3 turns both into 4: the
        // current mode moved down, and SwitchMode falls back to it. A result of 0 means no file
        // has that number, and the key is left alone.
        int now = old == number ? fallback : moved[std::size_t(old)];
        if (now != 0 && now != old)
            global.set(key, decimalText(now));
    };
    // Uses the number read before DefaultMode is rewritten, because moved is indexed by old
    // numbers.
    int currentNow = current >= 1 && current <= kMaxModes ? moved[std::size_t(current)] : 0;
    renumber(L"DefaultMode", 0);
    renumber(L"SwitchMode", currentNow);
    global.save();
    return DeleteOutcome::Deleted;
}

bool renameMode(platform::FileSystem& files, std::wstring_view folder, int number, std::wstring_view name) {
    if (!storableName(name))
        return false;
    std::wstring path = modeFilePath(folder, number);
    TagFile file(files);
    if (file.load(path) != 1)
        return false;
    file.set(L"Mode Name", name);
    file.save();
    // Reading the name back from disk is how a failed save is noticed.
    return readKey(files, path, L"Mode Name") == name;
}

std::optional<int> newModeNumber(platform::FileSystem& files, std::wstring_view folder) {
    int count = 0;
    for (int number = 1; number <= kMaxModes; ++number)
        count += modeFileExists(files, folder, number) ? 1 : 0;
    if (count >= kMaxModes)
        return std::nullopt;
    // Modes 1, 2 and 3 give 4. With 1, 2 and 4 the count is also 3, but 4 is taken, so the search
    // below finds 3.
    if (!modeFileExists(files, folder, count + 1))
        return count + 1;
    for (int number = 1; number <= kMaxModes; ++number)
        if (!modeFileExists(files, folder, number))
            return number;
    return std::nullopt;
}

std::optional<int> addMode(platform::FileSystem& files, std::wstring_view folder, int basedOn,
                           std::wstring_view name) {
    if (!storableName(name))
        return std::nullopt;
    auto number = newModeNumber(files, folder);
    if (!number)
        return std::nullopt;
    std::wstring path = modeFilePath(folder, *number);
    // The last argument refuses an existing target, unlike the copies for backup and restore,
    // which overwrite.
    if (!files.copyFile(modeFilePath(folder, basedOn), path, true))
        return std::nullopt;
    // A copy that kept the old name would appear as a duplicate and use up a number, so it is
    // removed.
    if (!renameMode(files, folder, *number, name)) {
        (void)files.deleteFile(path);
        return std::nullopt;
    }
    return number;
}

CopyReport backupModes(platform::FileSystem& files, std::wstring_view folder, std::wstring_view target) {
    std::wstring into = backupFolderOf(target);
    (void)files.createDirectory(into);
    // Listing the folder tells whether it is usable, whether it was just created or existed
    // before.
    bool folderReady = files.listDirectory(into).has_value();
    CopyReport report;
    auto copy = [&](const std::wstring& from, const std::wstring& to) {
        TagFile source(files);
        if (source.load(from) != 1)
            return;
        if (folderReady && files.copyFile(from, to, false))
            ++report.copied;
        else
            ++report.failed;
    };
    for (int number = 1; number <= kMaxModes; ++number)
        copy(modeFilePath(folder, number), into + L"\\CWXMode" + decimalText(number) + L".txt");
    copy(globalSettingsPath(folder), into + L"\\CWXPhone.txt");
    return report;
}

CopyReport restoreModes(platform::FileSystem& files, std::wstring_view folder, std::wstring_view source) {
    CopyReport report;
    auto copy = [&](const std::wstring& from, const std::wstring& to) {
        TagFile backup(files);
        // Testing the backup first keeps a missing or unloadable file from replacing a mode in
        // use.
        if (backup.load(from) != 1)
            return;
        if (files.copyFile(from, to, false))
            ++report.copied;
        else
            ++report.failed;
    };
    // The files are expected directly in this folder: a backup into "\Card" lies in
    // "\Card\CWXModes", and that is the folder to name here.
    std::wstring from(source);
    for (int number = 1; number <= kMaxModes; ++number)
        copy(from + L"\\CWXMode" + decimalText(number) + L".txt", modeFilePath(folder, number));
    copy(from + L"\\CWXPhone.txt", globalSettingsPath(folder));
    return report;
}

}  // namespace cwx
