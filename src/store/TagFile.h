#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace cwx {

enum class DefaultToKey { No, Yes };

// Why the last load gave what it gave.
enum class LoadResult { Loaded, Missing, Empty, TooLarge };

// Settings files are a few kilobytes (a mode with a thousand notification classes is about
// 100 KB); a larger file is not read, so that a damaged or planted file cannot take the
// program's memory or time.
inline constexpr std::uint64_t maxSettingsFileBytes = 1024 * 1024;

// One tagged text file held in memory as wide text: lines of the form TAB "<" key " : " value ">".
// get and set search the text for "<key :" and work on the characters up to the next ">";
// nothing is parsed into a structure. The file is read whole by load and rewritten whole,
// atomically, by save. The text has no fixed capacity: a long file is kept whole.
class TagFile {
public:
    explicit TagFile(platform::FileSystem& files);
    ~TagFile();
    TagFile(const TagFile&) = delete;
    TagFile& operator=(const TagFile&) = delete;

    // 1 when the file exists, can be opened for reading and writing, is not empty and not
    // larger than maxSettingsFileBytes; 0 otherwise, with an empty text. Remembers the path
    // either way. Never changes the file. Each byte becomes one character, zero bytes included.
    int load(std::wstring_view path);
    // What the last load found; Missing before any load.
    [[nodiscard]] LoadResult loadResult() const { return loadResult_; }
    // The value of the first entry of the key: the characters from the second one after the
    // colon up to the next ">". A missing key gives "" (or the key itself with DefaultToKey::Yes).
    [[nodiscard]] std::wstring get(std::wstring_view key, DefaultToKey defaultToKey = DefaultToKey::No) const;
    // Replaces the value of the first entry of the key. A missing key is inserted as a new line
    // before the first "\t<Notification" and, independently, before the first "\t<SwitchMode";
    // a text with neither marker gets nothing. Key and value end at their first line break (CR
    // or LF) or zero character: an entry stays on its line, so what is set is read back.
    void set(std::wstring_view key, std::wstring_view value);
    // Writes the text with CR LF line ends (carriage returns of the text are dropped first);
    // an empty text (or one of carriage returns only) leaves the file untouched. The text is kept.
    // false only when the file was to be written and could not be (the old file stays whole).
    bool save();
    // Empties the text; the path stays.
    void close();

    [[nodiscard]] const std::wstring& text() const { return text_; }
    [[nodiscard]] const std::wstring& path() const { return path_; }
    // Replaces the whole text (default texts of first run).
    void setText(std::wstring text) { text_ = std::move(text); }

    // Notification blocks at the end of a mode file (NotificationEntries.cpp).
    [[nodiscard]] int countNotifications() const;
    // -1 for an empty text, else 0. Reads the block found by the first occurrence of the name;
    // when the name occurs nowhere, inserts a default block carrying the given wave instead
    // and leaves options and duration 0.
    int getNotification(std::wstring_view name, int& options, int& duration, std::wstring& wave);
    // The block at a zero-based index; all outputs empty when there are not that many.
    void getNotificationAt(int index, std::wstring& name, int& options, int& duration, std::wstring& wave);
    // Changes the block of that name, or inserts one before the first block (none without blocks).
    void setNotification(std::wstring_view name, int options, int duration, std::wstring_view wave);
    // Asks for a block (getNotification) for every notification class of the phone whose display
    // name is longer than 5 characters, except the class "Phone": a new block starts with
    // options 1073741832, duration 10 and the class's current wave. Display names are taken in
    // the 8-bit form the file stores. Returns the number of classes asked for.
    int captureNotifications(platform::Registry& registry);

    // The time-rule table of a mode (SwitchTimes.cpp). Entry i of the "Switch Time" value lives
    // in slot i of the three arrays, slots 1 to maxSwitchTimes; slot 0 stays empty.
    static constexpr int maxSwitchTimes = 7;
    using SwitchTimeTexts = std::array<std::wstring, maxSwitchTimes + 1>;
    // Replaces the table with the entries of a whole tag, "<Switch Time : " value ">". Each entry
    // ends with "/" and holds day digits, ":", hour, ":", minute; its fields end at its "/" and are
    // cut to 7, 2 and 2 characters. Text after the last "/" and entries beyond the seventh are
    // not held. Texts are copied verbatim.
    void parseSwitchTimes(std::wstring_view text);
    [[nodiscard]] int switchTimeCount() const { return switchTimeCount_; }
    [[nodiscard]] const SwitchTimeTexts& switchTimeDays() const { return switchTimeDays_; }
    [[nodiscard]] const SwitchTimeTexts& switchTimeHours() const { return switchTimeHours_; }
    [[nodiscard]] const SwitchTimeTexts& switchTimeMinutes() const { return switchTimeMinutes_; }

private:
    platform::FileSystem& files_;
    std::wstring path_;
    std::wstring text_;
    LoadResult loadResult_ = LoadResult::Missing;
    int switchTimeCount_ = 0;
    SwitchTimeTexts switchTimeDays_;
    SwitchTimeTexts switchTimeHours_;
    SwitchTimeTexts switchTimeMinutes_;
};

// The folder of the running program: its module file name cut at the last backslash; a name
// without a backslash gives "".
[[nodiscard]] std::wstring installFolder(std::wstring_view moduleFileName);

}  // namespace cwx
