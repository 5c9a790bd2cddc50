/*
 * A thread waits for the destructor to set a flag, and ends the process if the bound passes first.
 */
#include "App/ShutdownWatchdog.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "Util/Log.h"

ShutdownWatchdog::ShutdownWatchdog(double boundSeconds)
{
    thread_ = std::thread([this, boundSeconds] {
        std::unique_lock guard(mutex_);
        if (done_.wait_for(guard, std::chrono::duration<double>(boundSeconds), [this] { return finished_; }))
            return;
        Log::warning(Log::ui(), "work still running %.1f s after quitting; leaving without waiting for it", boundSeconds);
        // _exit() runs no destructors and flushes no streams, so buffered output is written here.
        std::fflush(nullptr);
        ::_exit(0);
    });
}

ShutdownWatchdog::~ShutdownWatchdog()
{
    {
        std::lock_guard guard(mutex_);
        // Set under the mutex, so the wake-up cannot be missed.
        finished_ = true;
    }
    done_.notify_one();
    thread_.join();
}
