#pragma once
// The files the calendar reader keeps beside the calendar for the next process: a magic line,
// then numbers, texts and raw records in the byte order of this machine. They are only copies:
// one that is missing, damaged or of another format is not used.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cwx::device {

// Writes into memory, or through to a stream in pieces (see keepCacheFile).
class CacheWriter {
public:
    CacheWriter() = default;
    explicit CacheWriter(std::ostream* out) : out_(out) {}
    template <typename T>
    void raw(const T* values, std::size_t count) {
        const std::size_t size = count * sizeof(T);
        if (size == 0)
            return;  // an empty array may have no storage at all
        written_ += size;
        if (out_ && bytes_.size() + size > kPiece) {
            flush();
            if (size >= kPiece) {
                out_->write(reinterpret_cast<const char*>(values), std::streamsize(size));
                return;
            }
        }
        bytes_.append(reinterpret_cast<const char*>(values), size);
    }
    void number(std::int64_t value) { raw(&value, 1); }
    void text(std::string_view value) {
        number(std::int64_t(value.size()));
        raw(value.data(), value.size());
    }
    // What is written in memory (all of it without a stream).
    [[nodiscard]] const std::string& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }
    // How much was written in all.
    [[nodiscard]] std::uint64_t written() const { return written_; }
    void flush() {
        if (out_)
            out_->write(bytes_.data(), std::streamsize(bytes_.size()));
        bytes_.clear();
    }

private:
    static constexpr std::size_t kPiece = 64 * 1024;
    std::ostream* out_ = nullptr;
    std::string bytes_;
    std::uint64_t written_ = 0;
};

// Reads what CacheWriter wrote; every read fails rather than going past the end.
class CacheReader {
public:
    explicit CacheReader(std::string_view bytes) : bytes_(bytes) {}
    template <typename T>
    bool raw(T* values, std::size_t count) {
        if (count == 0)
            return true;  // an empty array may have no storage at all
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
    // A text written by CacheWriter::text, as a view of the bytes.
    bool view(std::string_view& value) {
        std::int64_t size = 0;
        if (!count(size, 1))
            return false;
        value = bytes_.substr(at_, std::size_t(size));
        at_ += std::size_t(size);
        return true;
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

// A block of `size` bytes for the records of a reading, its pages mapped at once (a reading of
// a busy calendar is megabytes: taking its pages one fault at a time costs more than filling them).
[[nodiscard]] std::shared_ptr<char[]> blockOfBytes(std::size_t size);

// Memory of `size` bytes, its pages mapped at once when it is large (see blockOfBytes); given
// back with releaseBytes and the same size.
[[nodiscard]] void* takeBytes(std::size_t size);
void releaseBytes(void* bytes, std::size_t size) noexcept;

// An allocator for the large arrays of a reading, whose pages are mapped at once.
template <typename T>
struct MappedAllocator {
    using value_type = T;
    MappedAllocator() = default;
    template <typename U>
    MappedAllocator(const MappedAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) { return static_cast<T*>(takeBytes(count * sizeof(T))); }
    void deallocate(T* values, std::size_t count) noexcept { releaseBytes(values, count * sizeof(T)); }
    template <typename U>
    bool operator==(const MappedAllocator<U>&) const noexcept {
        return true;
    }
};

// A kept file's bytes after its magic line.
struct CacheBytes {
    std::shared_ptr<char[]> storage;
    std::string_view content;
};

// nullopt when the file is missing, larger than maxBytes, unreadable or begins otherwise.
[[nodiscard]] std::optional<CacheBytes> loadCacheFile(const std::filesystem::path& path, std::string_view magic,
                                                      std::uintmax_t maxBytes);
// As loadCacheFile, the bytes mapped from the file (read-only, its pages mapped at once) instead
// of copied. Only for a file that is replaced by renaming, never rewritten in place (see
// keepCacheFile), and held only while one reading lasts.
[[nodiscard]] std::optional<CacheBytes> mapCacheFile(const std::filesystem::path& path, std::string_view magic,
                                                     std::uintmax_t maxBytes);
// Writes the magic line and what `write` writes beside the path, readable by the device's user
// only (the appointments are the user's own, as the calendar), then renames it into place; a
// file that would be larger than maxBytes is not kept. Failing to keep it changes nothing but the
// next reading's speed.
void keepCacheFile(const std::filesystem::path& path, std::string_view magic, std::uintmax_t maxBytes,
                   const std::function<void(CacheWriter&)>& write);

}  // namespace cwx::device
