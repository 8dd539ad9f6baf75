#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
class DeviceLog {
public:
    static constexpr std::uintmax_t kRotateBytes = 1024 * 1024;

    using TimeText = std::function<std::string()>;
    DeviceLog(std::filesystem::path file, std::string program, TimeText timeText);
    void append(std::string_view event, std::initializer_list<LogField> fields = {});
    void append(std::string_view event, const std::vector<LogField>& fields);
    // The entries, oldest first. A line that is not a JSON object with a text "event" is
    // skipped and counted in `skipped` when given.
    [[nodiscard]] std::vector<LogEntry> read(std::size_t* skipped = nullptr) const;
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // The file that holds the lines before those of file().
    [[nodiscard]] std::filesystem::path previousFile() const;

private:
    void rotateIfFull(int fd);

    std::filesystem::path file_;
    std::string program_;
    TimeText timeText_;
};

// The text as it stands inside a JSON string, without the quotes; bytes that are not valid
// UTF-8 become U+FFFD.
[[nodiscard]] std::string jsonEscape(std::string_view text);

}  // namespace cwx::device
