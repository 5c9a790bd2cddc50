#include "Util/ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace ThreadPriority {

int currentNice()
{
    // On Linux the "process" of these calls is the calling thread.
    errno = 0;
    return getpriority(PRIO_PROCESS, 0);
}

void lowerToBackground()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    if (currentNice() < backgroundNice)
        setpriority(PRIO_PROCESS, 0, backgroundNice);
}

} // namespace ThreadPriority
