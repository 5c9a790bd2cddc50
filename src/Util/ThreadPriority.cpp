#include "Util/ThreadPriority.h"

#include <QThreadPool>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

#include "Util/SerialQueue.h"

namespace {

// A thread of the normal weight that starts shared threads for lowered ones.
struct Launcher {
    const int nice = ThreadPriority::currentNice(); // of the thread that made it, the normal weight
    SerialQueue queue{"app.tavrix.launcher"};
};

// Made, at the latest, by a thread about to lower itself, so always at the normal weight.
Launcher& launcher()
{
    static Launcher shared;
    return shared;
}

} // namespace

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
    launcher();
    if (currentNice() < backgroundNice)
        setpriority(PRIO_PROCESS, 0, backgroundNice);
}

void startOnSharedPool(std::function<void()> task)
{
    Launcher& normal = launcher();
    if (currentNice() <= normal.nice) {
        QThreadPool::globalInstance()->start(std::move(task));
        return;
    }
    normal.queue.async([task = std::move(task)]() mutable { QThreadPool::globalInstance()->start(std::move(task)); });
}

void atNormalWeight(const std::function<void()>& make)
{
    Launcher& normal = launcher();
    if (currentNice() <= normal.nice)
        make();
    else
        normal.queue.sync(make);
}

} // namespace ThreadPriority
