/*
 * Keeps one compositor connection up from a detached thread that opens it, waits for its loss and
 * opens it again, pausing longer after each failure in a row. The thread updates the status and
 * the connection under the mutex and signals a condition variable, on which connection() waits for
 * the first try and the thread itself for the loss. Handlers are called from that thread with the
 * mutex released. Its loop never returns, so a keeper has to outlive it once started.
 */
#include "Platform/Wayland/WaylandConnectionKeeper.h"

#include <algorithm>
#include <chrono>

#include "Platform/Wayland/WaylandConnection.h"
#include "Util/Log.h"

WaylandConnectionKeeper& WaylandConnectionKeeper::shared()
{
    static auto* keeper = new WaylandConnectionKeeper([](QString* failure, const std::function<void()>& stillWaiting) {
        return WaylandConnection::open(nullptr, failure, WaylandConnection::answerTimeoutMs, stillWaiting);
    });
    return *keeper;
}

WaylandConnectionKeeper::WaylandConnectionKeeper(Opener open, std::function<void(double)> pause)
    : open_(std::move(open)), pause_(std::move(pause))
{
    if (!pause_)
        pause_ = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
}

namespace {

const char* const notAnsweredYet = "the compositor has not answered yet";

} // namespace

void WaylandConnectionKeeper::start()
{
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread([this] { run(true); });
    thread_.detach();
}

void WaylandConnectionKeeper::startWithoutWaiting()
{
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    started_ = true;
    // Set under the same lock as started_, so that connection() finds the try counted as ended and
    // a later start() does nothing.
    status_.tried = true;
    status_.connecting = true;
    status_.problem = QString::fromLatin1(notAnsweredYet);
    thread_ = std::thread([this] { run(false); });
    thread_.detach();
}

std::shared_ptr<WaylandConnection> WaylandConnectionKeeper::connection()
{
    start();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return status_.tried; });
    // Null while down, even when an earlier call got a connection, so callers have to check each
    // time.
    return status_.up ? connection_ : nullptr;
}

WaylandConnectionKeeper::Status WaylandConnectionKeeper::status() const
{
    std::lock_guard lock(mutex_);
    return status_;
}

int WaylandConnectionKeeper::addHandler(std::function<void()> changed)
{
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(nextHandler_, std::move(changed));
    // Numbers count up and are not handed out again, so removing an old one cannot hit another
    // handler.
    return nextHandler_++;
}

void WaylandConnectionKeeper::removeHandler(int handler)
{
    std::lock_guard lock(mutex_);
    std::erase_if(handlers_, [handler](const auto& entry) { return entry.first == handler; });
}

// Calls a copy taken under the lock, so that a handler may use connection(), addHandler() or
// removeHandler() without a deadlock. One removed while the copy is being worked through may still
// be called once more.
void WaylandConnectionKeeper::announce()
{
    std::vector<std::pair<int, std::function<void()>>> handlers;
    {
        std::lock_guard lock(mutex_);
        handlers = handlers_;
    }
    for (const auto& handler : handlers)
        handler.second();
}

void WaylandConnectionKeeper::run(bool waitedFor)
{
    double delay = firstRetryDelay;
    // A first connection that was waited for is no change: everything is made on it at start. One that
    // nobody waited for is: what was made meanwhile was made without it.
    bool announceNext = !waitedFor;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            status_.connecting = true;
        }
        QString failure;
        std::shared_ptr<WaylandConnection> made = open_(&failure, [&] {
            {
                std::lock_guard lock(mutex_);
                status_.tried = true;
                status_.problem = QStringLiteral("%1; Tavrix waits for it").arg(QString::fromLatin1(notAnsweredYet));
            }
            changed_.notify_all();
            announceNext = true; // whoever asked meanwhile got none: told when it comes up
        });
        if (!made) {
            {
                std::lock_guard lock(mutex_);
                status_.tried = true;
                status_.connecting = false;
                status_.problem = failure;
            }
            changed_.notify_all();
            Log::warning(Log::capture(), "no Wayland connection (%s); trying again in %.0f s", qPrintable(failure), delay);
            pause_(delay);
            // The pauses run 1, 2, 4, 8, 16, 30, 30 s: twice 16 would be 32 and is capped. A
            // connection that comes up sets them back to 1.
            delay = std::min(delay * 2, longestRetryDelay);
            announceNext = true;
            continue;
        }
        delay = firstRetryDelay;
        // Registered without the mutex held, because a connection lost already runs this handler
        // at once, and it locks the mutex. lost_ then stays set until the wait below, which
        // returns immediately, so an early loss is not missed.
        made->onLost([this] {
            {
                std::lock_guard lock(mutex_);
                lost_ = true;
            }
            changed_.notify_all();
        });
        {
            std::lock_guard lock(mutex_);
            connection_ = made;
            status_.tried = true;
            status_.up = true;
            status_.connecting = false;
            status_.problem.clear();
        }
        changed_.notify_all();
        if (announceNext)
            announce();
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return lost_; });
            lost_ = false;
            status_.up = false;
            ++status_.losses;
            status_.problem = QStringLiteral("the connection to the compositor was lost");
            // Emptied under the same lock that clears `up`, so no later caller is handed the lost
            // connection.
            made = std::move(connection_);
        }
        made.reset(); // outside the lock: the last holder joins the connection's thread
        // Comes after `up` was cleared, so a handler that asks for the connection gets none and
        // can let go of what it made on the old one.
        announce();
        announceNext = true;
    }
}
