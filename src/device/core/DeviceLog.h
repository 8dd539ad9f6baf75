#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "device/core/UnitOfWork.h"

namespace cwx::device {

// One field of a log entry: text or a number.
struct LogField {
    std::string name;
    std::variant<std::string, std::int64_t> value;
    LogField(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    LogField(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
    LogField(std::string n, std::int64_t v) : name(std::move(n)), value(v) {}
    LogField(std::string n, int v) : name(std::move(n)), value(static_cast<std::int64_t>(v)) {}
    LogField(std::string n, std::uint32_t v) : name(std::move(n)), value(static_cast<std::int64_t>(v)) {}
};

// One entry as read back.
struct LogEntry {
    std::string line;  // the JSON line as stored
    std::string event;
    std::map<std::string, std::string, std::less<>> fields;  // top-level members other than text become their JSON
    // Text of a field ("" when absent); numbers come back as decimal text.
    [[nodiscard]] std::string field(std::string_view name) const;
};

// The device log: every effect outside the registry is one JSON line in state/log.jsonl,
// {"time":"YYYY-MM-DD HH:MM:SS","pid":N,"program":"...","event":"...",...fields}. Lines are
// appended with one write each, so several processes can log at once. Text that is not valid
// UTF-8 is written with U+FFFD in place of the bad bytes. Secrets never enter it.
//
// The log is bounded: when log.jsonl grows past kRotateBytes it becomes log.jsonl.1 (replacing
// the one before), and new lines start a new log.jsonl; reading goes through both, oldest first.
// So the newest lines, between kRotateBytes and twice that, are always kept.
//
// A line never shows before the changes it tells of are stored: while a unit of work is open on
// the thread (UnitOfWork.h), lines are held back and appended, in one write, at its end, right
// after its writes are stored (also when kLongestHeld has passed or kMostHeldBytes are held at a
// new line, and when the log is done with).
class DeviceLog final : private UnitOfWork::Member {
public:
    static constexpr std::uintmax_t kRotateBytes = 1024 * 1024;
    static constexpr std::size_t kMostHeldBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds kLongestHeld{250};

    using TimeText = std::function<std::string()>;
    DeviceLog(std::filesystem::path file, std::string program, TimeText timeText);
    ~DeviceLog();
    DeviceLog(const DeviceLog&) = delete;
    DeviceLog& operator=(const DeviceLog&) = delete;
    void append(std::string_view event, std::initializer_list<LogField> fields = {});
    void append(std::string_view event, const std::vector<LogField>& fields);
    // The entries, oldest first. A line that is not a JSON object with a text "event" is
    // skipped and counted in `skipped` when given.
    [[nodiscard]] std::vector<LogEntry> read(std::size_t* skipped = nullptr) const;
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // The file that holds the lines before those of file().
    [[nodiscard]] std::filesystem::path previousFile() const;

private:
    void storeHeld() override;
    [[nodiscard]] bool tellsOfOthers() const override { return true; }
    // Appends whole lines with one write.
    void store(const std::string& lines);
    void rotateIfFull(int fd);

    std::filesystem::path file_;
    std::string program_;
    TimeText timeText_;
    std::string held_;  // lines held back, each ending in a newline
    std::chrono::steady_clock::time_point heldSince_;
};

// The text as it stands inside a JSON string, without the quotes; bytes that are not valid
// UTF-8 become U+FFFD.
[[nodiscard]] std::string jsonEscape(std::string_view text);

}  // namespace cwx::device
