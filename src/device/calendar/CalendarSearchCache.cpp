#include "device/calendar/CalendarSearchCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <type_traits>
#include <unordered_map>

#include "device/core/CivilTime.h"

namespace cwx::device {

namespace {

constexpr char kMagic[] = "cwx calendar reading 2\n";
// A kept reading larger than this is not read (a year of a very busy calendar is a few MB).
constexpr std::uintmax_t kMaxBytes = 256u * 1024 * 1024;
static_assert(std::is_trivially_copyable_v<CalendarReading::Occurrence>);
static_assert(sizeof(CalendarReading::Occurrence) % alignof(std::int64_t) == 0);

class Writer {
public:
    template <typename T>
    void raw(const T* values, std::size_t count) {
        bytes_.append(reinterpret_cast<const char*>(values), count * sizeof(T));
    }
    void number(std::int64_t value) { raw(&value, 1); }
    void text(std::string_view value) {
        number(std::int64_t(value.size()));
        raw(value.data(), value.size());
    }
    void wideText(std::wstring_view value) {
        number(std::int64_t(value.size()));
        raw(value.data(), value.size());
    }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    template <typename T>
    bool raw(T* values, std::size_t count) {
        if (count > (bytes_.size() - at_) / sizeof(T))
            return false;
        std::memcpy(static_cast<void*>(values), bytes_.data() + at_, count * sizeof(T));
        at_ += count * sizeof(T);
        return true;
    }
    bool number(std::int64_t& value) { return raw(&value, 1); }
    // A count of items of `size` bytes each that the rest of the bytes can hold.
    bool count(std::int64_t& value, std::size_t size) {
        return number(value) && value >= 0 && std::uint64_t(value) <= (bytes_.size() - at_) / size;
    }
    bool text(std::string& value) {
        std::int64_t size = 0;
        if (!count(size, 1))
            return false;
        value.resize(std::size_t(size));
        return raw(value.data(), value.size());
    }
    bool wideText(std::wstring& value) {
        std::int64_t size = 0;
        if (!count(size, sizeof(wchar_t)))
            return false;
        value.resize(std::size_t(size));
        return raw(value.data(), value.size());
    }
    [[nodiscard]] bool atEnd() const { return at_ == bytes_.size(); }
    [[nodiscard]] const char* here() const { return bytes_.data() + at_; }
    bool skip(std::size_t size) {
        if (size > bytes_.size() - at_)
            return false;
        at_ += size;
        return true;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

std::filesystem::path readingPath(const std::filesystem::path& file, Recurrences recurrences) {
    std::filesystem::path path = file;
    path += recurrences == Recurrences::Expand ? ".reading" : ".reading-first";
    return path;
}

}  // namespace

std::vector<platform::Appointment> CalendarReading::appointments(std::int64_t searchFrom, std::int64_t searchTo,
                                                                 Span span) const {
    std::vector<platform::Appointment> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Occurrence occurrence = this->occurrence(i);
        const bool inSpan =
            span == Span::Starting ? occurrence.startSeconds >= searchFrom : occurrence.endSeconds >= searchFrom;
        if (!inSpan || occurrence.startSeconds >= searchTo)
            continue;
        out.push_back({occurrence.start, occurrence.end, occurrence.busyStatus, texts[occurrence.categories],
                       texts[occurrence.summary]});
    }
    return out;
}

std::optional<std::string> calendarVersion(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
           std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec);
}

CalendarReading makeCalendarReading(std::string version, Recurrences recurrences, std::int64_t from, std::int64_t to,
                                    CalendarNotes notes, const std::vector<CalendarOccurrence>& occurrences) {
    CalendarReading reading{std::move(version), recurrences, from, to, std::move(notes), {}, {}, nullptr, 0};
    std::unordered_map<std::wstring, std::uint32_t> places;
    auto place = [&](const std::wstring& text) {
        auto [at, fresh] = places.try_emplace(text, std::uint32_t(reading.texts.size()));
        if (fresh)
            reading.texts.push_back(text);
        return at->second;
    };
    reading.storage.reset(new char[occurrences.size() * sizeof(CalendarReading::Occurrence)]);
    reading.records = reading.storage.get();
    reading.count = occurrences.size();
    for (std::size_t i = 0; i < occurrences.size(); ++i) {
        const auto& appointment = occurrences[i].appointment;
        const CalendarReading::Occurrence record{appointment.start,
                                                 appointment.end,
                                                 civilSeconds(appointment.start),
                                                 civilSeconds(appointment.end),
                                                 appointment.busyStatus,
                                                 place(appointment.categories),
                                                 place(occurrences[i].summary)};
        std::memcpy(reading.storage.get() + i * sizeof record, static_cast<const void*>(&record), sizeof record);
    }
    return reading;
}

std::optional<CalendarReading> loadCalendarReading(const std::filesystem::path& file, const std::string& version,
                                                   Recurrences recurrences, std::int64_t from, std::int64_t to) {
    const auto path = readingPath(file, recurrences);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size > kMaxBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::unique_ptr<char[]> storage(new char[std::size_t(size)]);
    if (size < sizeof kMagic - 1 || !in.read(storage.get(), std::streamsize(size)) ||
        std::string_view(storage.get(), sizeof kMagic - 1) != kMagic)
        return std::nullopt;
    Reader reader(std::string_view(storage.get(), std::size_t(size)).substr(sizeof kMagic - 1));
    CalendarReading reading;
    reading.recurrences = recurrences;
    std::int64_t count = 0;
    if (!reader.text(reading.version) || !reader.number(reading.from) || !reader.number(reading.to) ||
        !reading.covers(version, recurrences, from, to) || !reader.count(count, sizeof(std::int64_t)))
        return std::nullopt;
    reading.notes.resize(std::size_t(count));
    for (auto& note : reading.notes)
        if (!reader.text(note))
            return std::nullopt;
    if (!reader.count(count, sizeof(std::int64_t)))
        return std::nullopt;
    reading.texts.resize(std::size_t(count));
    for (auto& text : reading.texts)
        if (!reader.wideText(text))
            return std::nullopt;
    if (!reader.count(count, sizeof(CalendarReading::Occurrence)))
        return std::nullopt;
    reading.records = reader.here();
    reading.count = std::size_t(count);
    if (!reader.skip(reading.count * sizeof(CalendarReading::Occurrence)) || !reader.atEnd())
        return std::nullopt;
    for (std::size_t i = 0; i < reading.count; ++i) {
        const auto occurrence = reading.occurrence(i);
        if (occurrence.categories >= reading.texts.size() || occurrence.summary >= reading.texts.size())
            return std::nullopt;
    }
    reading.storage = std::move(storage);
    return reading;
}

void keepCalendarReading(const std::filesystem::path& file, const CalendarReading& reading) {
    Writer writer;
    writer.text(reading.version);
    writer.number(reading.from);
    writer.number(reading.to);
    writer.number(std::int64_t(reading.notes.size()));
    for (const auto& note : reading.notes)
        writer.text(note);
    writer.number(std::int64_t(reading.texts.size()));
    for (const auto& text : reading.texts)
        writer.wideText(text);
    writer.number(std::int64_t(reading.count));
    writer.raw(reading.records, reading.count * sizeof(CalendarReading::Occurrence));

    const auto path = readingPath(file, reading.recurrences);
    auto partial = path;
    partial += "." + std::to_string(::getpid());
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        // The appointments are the user's own: readable by the device's user only, as the calendar.
        std::error_code ignored;
        std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ignored);
        out << kMagic << writer.bytes();
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error)
        std::filesystem::remove(partial, error);
}

}  // namespace cwx::device
