#include "device/core/DeviceLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace cwx::device {

std::string jsonEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out;
}

namespace {

// Reads the value of "name": in a line written by DeviceLog (flat object, no nesting).
std::string readField(const std::string& line, std::string_view name) {
    std::string key = "\"" + std::string(name) + "\":";
    auto at = line.find(key);
    if (at == std::string::npos)
        return {};
    std::size_t i = at + key.size();
    if (i >= line.size())
        return {};
    if (line[i] != '"') {
        std::size_t end = line.find_first_of(",}", i);
        return line.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    std::string value;
    for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            value += line[i];
            continue;
        }
        char e = line[++i];
        switch (e) {
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'u':
            if (i + 4 < line.size()) {
                value += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
                i += 4;
            }
            break;
        default: value += e;
        }
    }
    return value;
}

}  // namespace

std::string LogEntry::field(std::string_view name) const { return readField(line, name); }

DeviceLog::DeviceLog(std::filesystem::path file, std::string program, TimeText timeText)
    : file_(std::move(file)), program_(std::move(program)), timeText_(std::move(timeText)) {}

void DeviceLog::append(std::string_view event, std::initializer_list<LogField> fields) {
    append(event, std::vector<LogField>(fields));
}

void DeviceLog::append(std::string_view event, const std::vector<LogField>& fields) {
    std::string line;
    line.reserve(128);
    line.append("{\"time\":\"").append(jsonEscape(timeText_ ? timeText_() : std::string()));
    line.append("\",\"pid\":").append(std::to_string(::getpid()));
    line.append(",\"program\":\"").append(jsonEscape(program_));
    line.append("\",\"event\":\"").append(jsonEscape(event)).append("\"");
    for (const auto& f : fields) {
        line.append(",\"").append(jsonEscape(f.name)).append("\":");
        if (const auto* text = std::get_if<std::string>(&f.value))
            line.append("\"").append(jsonEscape(*text)).append("\"");
        else
            line.append(std::to_string(std::get<std::int64_t>(f.value)));
    }
    line += "}\n";
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write per line: O_APPEND keeps lines of several processes whole.
    [[maybe_unused]] auto written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

std::vector<LogEntry> DeviceLog::read() const {
    std::vector<LogEntry> entries;
    std::ifstream in(file_);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        LogEntry entry{line, readField(line, "event")};
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace cwx::device
