// What a start maps ahead of use: the heap's first stretch (the code's stretch exists only in the
// programs' own link, see ProgramLayoutTest).
#include "device/process/StartMapping.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace cwx::device {
namespace {

// How many of the pages in [begin, end) are mapped.
std::size_t residentPages(std::uintptr_t begin, std::uintptr_t end) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    begin &= ~(page - 1);
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0)
        return 0;
    std::size_t count = 0;
    for (unsigned char r : resident)
        count += r & 1;
    return count;
}

TEST(StartMappingTest, TheHeapGrowsOnceByTheStartsStretchMappedAheadAndKeptAcrossFrees) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of its own to map";
#endif
    mapStartHeap();
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::size_t topFree = ::mallinfo2().keepcost;
    ASSERT_GE(topFree, kStartHeapBytes) << "the free top of the heap is the stretch mapped ahead";
    const std::uintptr_t stretch = end - topFree;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_GE(residentPages(stretch + page, end), (topFree - page) / page) << "every page of it is mapped";

    // What a start allocates and frees stays inside the stretch: the break moves neither way.
    std::vector<void*> blocks;
    for (int i = 0; i < 60; ++i)
        blocks.push_back(std::malloc(3000));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(::sbrk(0)), end);
    for (void* block : blocks)
        std::free(block);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(::sbrk(0)), end) << "not given back on the frees";
}

// A task that takes megabytes of small blocks has them mapped ahead while it runs; afterwards the
// heap's settings are the start's again and a trim gives the memory back.
TEST(StartMappingTest, AHeapMappedAheadHoldsATasksBlocksAndIsGivenBackAfterIt) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps no heap of its own to map";
#endif
    mapStartHeap();
    const auto startEnd = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    {
        HeapMappedAhead small(512 * 1024);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(::sbrk(0)), startEnd) << "less than 1 MiB is not mapped ahead";
    }
    constexpr std::size_t kAhead = 4 << 20;
    {
        HeapMappedAhead ahead(kAhead);
        const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
        const std::size_t topFree = ::mallinfo2().keepcost;
        ASSERT_GE(topFree, kAhead);
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        EXPECT_GE(residentPages(end - topFree + page, end), (topFree - page) / page) << "every page of it is mapped";
        std::vector<void*> blocks;
        for (int i = 0; i < 3000; ++i)
            blocks.push_back(std::malloc(1000));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(::sbrk(0)), end) << "the task's blocks come from what was mapped";
        for (void* block : blocks)
            std::free(block);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(::sbrk(0)), end);
    }
    // Afterwards the heap keeps the start's settings again: blocks freed at its top give the
    // megabytes back at once.
    const auto grownEnd = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    ASSERT_GE(grownEnd, startEnd + kAhead);
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back(std::malloc(1000));
    for (void* block : blocks)
        std::free(block);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(::sbrk(0)), grownEnd - kAhead / 2);
}

}  // namespace
}  // namespace cwx::device
