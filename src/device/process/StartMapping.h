#pragma once

#include <cstddef>

namespace cwx::device {

// The heap mapped ahead: what a start of CWXTools allocates, with room to spare (a mode switch
// peaks near 250 KiB).
inline constexpr std::size_t kStartHeapBytes = 256 * 1024;

// Maps, in one go, what a start of a program touches anyway: the stretch of code that starts
// run (placed together by the programs' link, cmake/start-code-first.ld) and the first stretch
// of the heap. On the phone's virtual machine each first touch of a page is a fault that costs
// far more than mapping the page ahead. Does nothing where the kernel or the link cannot.
// Called first thing in main, before anything is allocated.
void mapStartPages();

}  // namespace cwx::device
