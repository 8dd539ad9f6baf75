#include "device/core/DeviceLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>


namespace cwx::device {

namespace {

using Json = nlohmann::ordered_json;

std::string dumpLine(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The entry of one stored line; nullopt for a line that is not an entry.
std::optional<LogEntry> parseEntry(const std::string& line) {
    auto value = Json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return std::nullopt;
    auto event = value.find("event");
    if (event == value.end() || !event->is_string())
        return std::nullopt;
    LogEntry entry{line, event->get<std::string>(), {}};
    for (const auto& [name, member] : value.items())
        entry.fields[name] = member.is_string() ? member.get<std::string>() : dumpLine(member);
    return entry;
}

void readLines(std::istream& in, std::vector<LogEntry>& entries, std::size_t& skipped) {
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        if (auto entry = parseEntry(line))
            entries.push_back(std::move(*entry));
        else
            ++skipped;
    }
}

void readLines(const std::filesystem::path& file, std::vector<LogEntry>& entries, std::size_t& skipped) {
    std::ifstream in(file, std::ios::binary);
    readLines(in, entries, skipped);
}

}  // namespace

std::string jsonEscape(std::string_view text) {
    std::string quoted = dumpLine(Json(std::string(text)));
    return quoted.substr(1, quoted.size() - 2);
}

std::string LogEntry::field(std::string_view name) const {
    auto found = fields.find(name);
    return found == fields.end() ? std::string() : found->second;
}

DeviceLog::DeviceLog(std::filesystem::path file, std::string program, TimeText timeText)
    : file_(std::move(file)), program_(std::move(program)), timeText_(std::move(timeText)) {}

std::filesystem::path DeviceLog::previousFile() const {
    auto previous = file_;
    previous += ".1";
    return previous;
}

void DeviceLog::append(std::string_view event, std::initializer_list<LogField> fields) {
    append(event, std::vector<LogField>(fields));
}

void DeviceLog::append(std::string_view event, const std::vector<LogField>& fields) {
    Json entry = Json::object();
    entry["time"] = timeText_ ? timeText_() : std::string();
    entry["pid"] = static_cast<std::int64_t>(::getpid());
    entry["program"] = program_;
    entry["event"] = std::string(event);
    for (const auto& f : fields) {
        if (const auto* text = std::get_if<std::string>(&f.value))
            entry[f.name] = *text;
        else
            entry[f.name] = std::get<std::int64_t>(f.value);
    }
    std::string line = dumpLine(entry) + "\n";
    // A line tells of what was done: within a unit of work it waits for the unit's writes.
    if (!UnitOfWork::isOpen()) {
        store(line);
        return;
    }
    if (held_.empty()) {
        heldSince_ = std::chrono::steady_clock::now();
        UnitOfWork::join(*this);
    }
    held_ += line;
    if (held_.size() >= kMostHeldBytes || std::chrono::steady_clock::now() - heldSince_ > kLongestHeld)
        UnitOfWork::storeEarly();
}

DeviceLog::~DeviceLog() {
    // What the unit gathered elsewhere is stored before the lines that tell of it.
    if (!held_.empty())
        UnitOfWork::storeEarly();
    UnitOfWork::leave(*this);
}

void DeviceLog::storeHeld() {
    UnitOfWork::leave(*this);
    if (held_.empty())
        return;
    std::string lines;
    lines.swap(held_);
    store(lines);
}

void DeviceLog::store(const std::string& lines) {
    int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // One write: O_APPEND keeps lines of several processes whole.
    [[maybe_unused]] auto written = ::write(fd, lines.data(), lines.size());
    rotateIfFull(fd);
    ::close(fd);
}

void DeviceLog::rotateIfFull(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || static_cast<std::uintmax_t>(info.st_size) <= kRotateBytes)
        return;
    // One process rotates; the others find the file renamed when they look again. A writer that
    // opened the full file just before still writes into it, and it is still read as the
    // previous file.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat current {};
    bool same = ::stat(file_.c_str(), &current) == 0 && current.st_ino == info.st_ino && current.st_dev == info.st_dev;
    if (same)
        ::rename(file_.c_str(), previousFile().c_str());
    ::flock(fd, LOCK_UN);
}

std::vector<LogEntry> DeviceLog::read(std::size_t* skipped) const {
    std::vector<LogEntry> entries;
    std::size_t bad = 0;
    readLines(previousFile(), entries, bad);
    readLines(file_, entries, bad);
    // Lines held back for this thread's open unit of work come last.
    std::istringstream held(held_);
    readLines(held, entries, bad);
    if (skipped)
        *skipped = bad;
    return entries;
}

}  // namespace cwx::device
