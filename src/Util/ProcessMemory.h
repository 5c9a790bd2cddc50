#pragma once

#include <cstdint>

// This process's resident memory, from /proc/self/status; 0 when it cannot be read.
namespace ProcessMemory {

int64_t residentBytes();     // VmRSS
int64_t peakResidentBytes(); // VmHWM

} // namespace ProcessMemory
