#pragma once
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace cwx {

enum class DefaultToKey { No, Yes };

// One tagged text file held in memory as wide text: lines of the form TAB "<" key " : " value ">".
// get and set search the text for "<key :" and work on the characters up to the next ">";
// nothing is parsed into a structure. The file is read whole by load and rewritten whole,
// atomically, by save.
class TagFile {
public:
    explicit TagFile(platform::FileSystem& files);
    ~TagFile();
    TagFile(const TagFile&) = delete;
    TagFile& operator=(const TagFile&) = delete;

    // 1 when the file exists, can be opened for reading and writing and is not empty; 0
    // otherwise, with an empty text. Remembers the path either way. Never changes the file.
    int load(std::wstring_view path);
    [[nodiscard]] std::wstring get(std::wstring_view key, DefaultToKey defaultToKey = DefaultToKey::No) const;
    void set(std::wstring_view key, std::wstring_view value);
    // Writes the text with CR LF line ends; an empty text leaves the file untouched.
    void save();
    // Empties the text.
    void close();

    [[nodiscard]] const std::wstring& text() const { return text_; }
    [[nodiscard]] const std::wstring& path() const { return path_; }
    // Replaces the whole text (default texts of first run).
    void setText(std::wstring text) { text_ = std::move(text); }

    // Notification blocks at the end of a mode file.
    [[nodiscard]] int countNotifications() const;
    // -1 for an empty text, else 0. Inserts a default block when no block has the name.
    int getNotification(std::wstring_view name, int& options, int& duration, std::wstring& wave);
    void getNotificationAt(int index, std::wstring& name, int& options, int& duration, std::wstring& wave);
    void setNotification(std::wstring_view name, int options, int duration, std::wstring_view wave);
    // Adds a default block for every notification class of the phone; returns the number asked for.
    int captureNotifications(platform::Registry& registry);

private:
    platform::FileSystem& files_;
    std::wstring path_;
    std::wstring text_;
};

// The folder of the running program: its module file name cut at the last backslash.
[[nodiscard]] std::wstring installFolder(std::wstring_view moduleFileName);

}  // namespace cwx
