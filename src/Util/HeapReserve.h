#pragma once

#include <cstddef>

// Memory made ready for the calling thread's later allocations. On a thread whose heap is new, every
// page that its first large piece of work touches is a page fault, and on a virtual machine each costs
// tens of microseconds: thousands of them made a first search several times slower than the next.
// `grow` allocates that much in pieces the size of a database page, touches them, keeps the last one
// and frees the others: the allocator (glibc's) gives back to the system only free space at the top of
// a heap, so the freed pieces stay, ready, for the thread's next allocations.
class HeapReserve {
public:
    HeapReserve() = default;
    ~HeapReserve(); // frees the piece it keeps
    HeapReserve(const HeapReserve&) = delete;
    HeapReserve& operator=(const HeapReserve&) = delete;

    // Call on the thread whose allocations are to find the memory ready.
    void grow(std::size_t bytes);

private:
    void* kept_ = nullptr;
};
