#pragma once

#include <cstdint>

// This process's resident memory, from /proc/self/status; 0 when it cannot be read.
namespace ProcessMemory {

int64_t residentBytes();     // VmRSS
int64_t peakResidentBytes(); // VmHWM

// Hands the allocator's free pages back to the system. Freed memory otherwise stays with the process
// (glibc keeps what lies below the top of a heap), so a cache let go would not shrink it.
void releaseFreeMemory();

} // namespace ProcessMemory
