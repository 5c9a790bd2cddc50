#pragma once

// Scheduling weight of the calling thread. Qt's thread priorities below Normal change nothing for
// Linux's default scheduler, so background work that should give way to the rest of the application
// lowers its own thread's weight here.
namespace ThreadPriority {

// The nice value that background work runs at: the processor goes to other threads first.
constexpr int backgroundNice = 10;

// Lowers the calling thread, and the threads it starts from now on, to `backgroundNice`; a thread
// already that low or lower stays as it is. Never raised again: that would need a privilege.
void lowerToBackground();

// The calling thread's nice value.
int currentNice();

} // namespace ThreadPriority
