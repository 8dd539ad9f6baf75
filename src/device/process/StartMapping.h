#pragma once

#include <cstddef>

namespace cwx::device {

// The heap mapped ahead: what a start of CWXTools allocates, with room to spare (a mode switch
// peaks near 250 KiB).
inline constexpr std::size_t kStartHeapBytes = 256 * 1024;

// Maps, in one go, the first stretch of the heap, which a start of a program touches anyway. On
// the phone's virtual machine each first touch of a page is a fault that costs far more than
// mapping the page ahead. (The stretch of code that starts run is mapped by the programs' entry
// before the C library starts, see ProgramEntry.cpp.) Does nothing where the kernel cannot.
// Called first thing in main, before anything is allocated.
void mapStartHeap();

// While it lives, the heap is grown by `bytes` mapped in one go and not given back below that:
// for a task known to take megabytes of small blocks (reading a large calendar), whose pages
// would otherwise be taken one fault at a time. Below 1 MiB it does nothing. When it ends the
// heap's settings are those mapStartHeap set, and the caller trims what is free.
class HeapMappedAhead {
public:
    explicit HeapMappedAhead(std::size_t bytes);
    ~HeapMappedAhead();
    HeapMappedAhead(const HeapMappedAhead&) = delete;
    HeapMappedAhead& operator=(const HeapMappedAhead&) = delete;

private:
    bool grown_ = false;
};

}  // namespace cwx::device
