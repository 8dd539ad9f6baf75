#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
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
    // Text of a field ("" when absent); numbers come back as decimal text.
    [[nodiscard]] std::string field(std::string_view name) const;
};

// The device log: every effect outside the registry is one JSON line in state/log.jsonl,
// {"time":"YYYY-MM-DD HH:MM:SS","pid":N,"program":"...","event":"...",...fields}. Lines are
// appended with one write each, so several processes can log at once. Secrets never enter it.
class DeviceLog {
public:
    using TimeText = std::function<std::string()>;
    DeviceLog(std::filesystem::path file, std::string program, TimeText timeText);
    void append(std::string_view event, std::initializer_list<LogField> fields = {});
    void append(std::string_view event, const std::vector<LogField>& fields);
    [[nodiscard]] std::vector<LogEntry> read() const;
    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::string program_;
    TimeText timeText_;
};

// JSON string escaping of UTF-8 text.
[[nodiscard]] std::string jsonEscape(std::string_view text);

}  // namespace cwx::device
