#pragma once

#include <atomic>

// Background work that holds a lock of the library file which the application's own connections may
// need: the library check holds the write lock through FTS5's integrity check (a write statement, though
// it writes nothing) and a read that a checkpoint cutting the log back waits for. A connection that meets
// the file busy asks every such work to let go, and the work stops its statement at once, to try again
// later: the writer waits moments, never for the whole check.
namespace LockYield {

// While one lives, `letGo` is set whenever another connection of the process waits for the file.
class Holder {
public:
    explicit Holder(std::atomic<bool>& letGo);
    ~Holder();
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    std::atomic<bool>& letGo_;
};

// From a busy handler, on any thread.
void askToLetGo();

} // namespace LockYield
