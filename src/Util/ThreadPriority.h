#pragma once

#include <functional>

// Scheduling weight of the calling thread. Qt's thread priorities below Normal change nothing for
// Linux's default scheduler, so background work that should give way to the rest of the application
// lowers its own thread's weight here.
//
// A thread takes the weight of the work it runs, not of the thread that started it: Linux gives a new
// thread its creator's weight, and only a privileged process may raise it again, so a shared thread
// first started by a lowered one would stay lowered for all the work it runs later. Shared threads are
// therefore started from a thread of the normal weight (startOnSharedPool).
namespace ThreadPriority {

// The nice value that background work runs at: the processor goes to other threads first.
constexpr int backgroundNice = 10;

// Lowers the calling thread, and the threads it starts itself from now on, to `backgroundNice`; a
// thread already that low or lower stays as it is. Never raised again: that would need a privilege.
void lowerToBackground();

// The calling thread's nice value.
int currentNice();

// Runs `task` on the application's shared thread pool (QThreadPool::globalInstance) at the normal
// weight, from any thread: from a lowered one, the pool is handed the task by a thread of the normal
// weight, so that a pool thread it starts for it is not lowered.
void startOnSharedPool(std::function<void()> task);

// Runs `make` now and waits for it, on a thread of the normal weight, so that the threads it starts
// (a shared service's own) have that weight: on the calling thread when it has it, else on another.
void atNormalWeight(const std::function<void()>& make);

} // namespace ThreadPriority
