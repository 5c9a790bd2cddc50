#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the process with status 0 when the work it guards has not finished within the bound: the end of
// the program never hangs on a worker, and the library is left as it is (its journal recovers it at
// the next open) rather than destroyed under a running worker.
class ShutdownWatchdog {
public:
    explicit ShutdownWatchdog(double boundSeconds);
    ~ShutdownWatchdog(); // disarms
    ShutdownWatchdog(const ShutdownWatchdog&) = delete;
    ShutdownWatchdog& operator=(const ShutdownWatchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};
