#include "device/process/StartMapping.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace cwx::device {

namespace {

std::uintptr_t pageStart(const void* address) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
}

void populate(std::uintptr_t begin, std::uintptr_t end, int advice) {
    if (begin < end)
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

// Blocks from this size on are mapped on their own rather than taken from the heap.
constexpr int kMappingThreshold = 128 * 1024;

// Makes the heap grow now by its top pad, and maps the growth.
void growHeapNow() {
    // A block a little larger than the free top of the heap makes it grow: the mapping threshold
    // is raised above it for the moment, so that it comes from the heap. (Another allocator's
    // block leaves the break where it is, and nothing is mapped.)
    const std::size_t topFree = ::mallinfo2().keepcost;
    const std::size_t request = topFree + 64;
    if (request + 4096 >= kMappingThreshold && !::mallopt(M_MMAP_THRESHOLD, static_cast<int>(request + 4096)))
        return;
    const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    void* growth = std::malloc(request);
    const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    if (growth && after > before && reinterpret_cast<std::uintptr_t>(growth) < after)
        populate(pageStart(growth), after, MADV_POPULATE_WRITE);
    std::free(growth);
    (void)::mallopt(M_MMAP_THRESHOLD, kMappingThreshold);
}

void useStartHeapSettings() {
    (void)::mallopt(M_TOP_PAD, static_cast<int>(kStartHeapBytes));
    (void)::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kStartHeapBytes));
}

}  // namespace

HeapMappedAhead::HeapMappedAhead(std::size_t bytes) {
    constexpr std::size_t kLeast = 1 << 20, kMost = 256u << 20;
    if (bytes < kLeast)
        return;
    bytes = bytes > kMost ? kMost : bytes;
    grown_ = true;
    (void)::mallopt(M_TOP_PAD, static_cast<int>(bytes));
    (void)::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
    growHeapNow();
}

HeapMappedAhead::~HeapMappedAhead() {
    if (grown_)
        useStartHeapSettings();
}

void mapStartHeap() {
    // The heap is made to grow now, by the start's whole stretch (a growth adds the top pad), and
    // is not given back below it: the pages mapped here are the ones the start then uses.
    useStartHeapSettings();
    growHeapNow();
}

}  // namespace cwx::device
