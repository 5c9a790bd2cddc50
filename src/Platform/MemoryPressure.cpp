/*
 * Gives the abstract memory-pressure reporter its one out-of-line member, the destructor.
 */
#include "Platform/MemoryPressure.h"

MemoryPressure::~MemoryPressure() = default;
