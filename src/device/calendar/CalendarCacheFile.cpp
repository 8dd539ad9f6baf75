/*
 * Obtains and returns raw memory, and keeps small files that other readings can load again. Size
 * alone decides whether a block is an anonymous mapping or heap memory, and the shared pointers
 * carry that size so their release takes the matching way. A kept file is written under a
 * temporary name and renamed when complete; it is read back by copying or by mapping, and both
 * ways compare the leading magic before giving a view of the rest.
 */
#include "device/calendar/CalendarCacheFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <new>

namespace cwx::device {

namespace {

constexpr std::size_t kMapped = 256 * 1024;  // smaller blocks come from the heap

}  // namespace

void* takeBytes(std::size_t size) {
    if (size >= kMapped) {
        void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return block;
    }
    return ::operator new(size > 0 ? size : 1);
}

void releaseBytes(void* bytes, std::size_t size) noexcept {
    if (!bytes)
        return;
    // Must be the same test as in takeBytes: a block of 262144 bytes is unmapped, one of 262143
    // goes back to the heap.
    if (size >= kMapped)
        ::munmap(bytes, size);
    else
        ::operator delete(bytes);
}

std::shared_ptr<char[]> blockOfBytes(std::size_t size) {
    return std::shared_ptr<char[]>(static_cast<char*>(takeBytes(size)),
                                   [size](char* bytes) { releaseBytes(bytes, size); });
}

std::optional<CacheBytes> loadCacheFile(const std::filesystem::path& path, std::string_view magic,
                                        std::uintmax_t maxBytes) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A file shorter than the magic is refused here, so the comparison below stays inside the
    // block.
    if (error || size > maxBytes || size < magic.size())
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    CacheBytes bytes{blockOfBytes(std::size_t(size)), {}};
    if (!in.read(bytes.storage.get(), std::streamsize(size)) ||
        std::string_view(bytes.storage.get(), magic.size()) != magic)
        return std::nullopt;
    bytes.content = std::string_view(bytes.storage.get(), std::size_t(size)).substr(magic.size());
    return bytes;
}

std::optional<CacheBytes> mapCacheFile(const std::filesystem::path& path, std::string_view magic,
                                       std::uintmax_t maxBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    void* mapped = MAP_FAILED;
    std::size_t size = 0;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= off_t(magic.size()) &&
        std::uintmax_t(status.st_size) <= maxBytes) {
        size = std::size_t(status.st_size);
        // The mapping stays valid once the descriptor is closed. An empty file with an empty magic
        // passes the checks above, but a mapping of length 0 fails and gives nullopt.
        mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    }
    ::close(fd);
    if (mapped == MAP_FAILED)
        return std::nullopt;
    CacheBytes bytes{std::shared_ptr<char[]>(static_cast<char*>(mapped), [size](char* at) { ::munmap(at, size); }),
                     {}};
    if (std::string_view(bytes.storage.get(), magic.size()) != magic)
        return std::nullopt;
    bytes.content = std::string_view(bytes.storage.get(), size).substr(magic.size());
    return bytes;
}

void keepCacheFile(const std::filesystem::path& path, std::string_view magic, std::uintmax_t maxBytes,
                   const std::function<void(CacheWriter&)>& write) {
    auto partial = path;
    // The process id keeps two processes from writing the same partial file, and staying in the
    // same directory lets the rename work within one file system.
    partial += "." + std::to_string(::getpid());
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        std::error_code ignored;
        std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     ignored);
        out << magic;
        CacheWriter writer(&out);
        write(writer);
        writer.flush();
        // written() does not count the magic: with a magic of 8 bytes and a limit of 100, 92
        // written bytes are kept and 93 are not.
        if (!out.flush() || writer.written() + magic.size() > maxBytes) {
            std::filesystem::remove(partial, ignored);
            return;
        }
    }
    std::error_code error;
    // The stream is closed by now, so the complete file takes the name in one step; a process that
    // mapped the former file keeps its old pages.
    std::filesystem::rename(partial, path, error);
    if (error)
        std::filesystem::remove(partial, error);
}

}  // namespace cwx::device
