#include "Util/SerialQueue.h"

#include <exception>
#include <future>
#include <pthread.h>

namespace {
// Set on a queue's thread when a block destroys that queue: run() must then return without touching
// the members that are gone.
thread_local bool ownQueueDestroyed = false;
}

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label))
{
    thread_ = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; keep the end of the label, which names the area.
    std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(thread_.native_handle(), name.c_str());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        if (isCurrent()) {
            // A block running here destroys its own queue: the thread cannot join itself, so it ends
            // once that block returns, and what was still queued goes with the queue.
            thread_.detach();
            ownQueueDestroyed = true;
        }
        else
            thread_.join();
    }
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialQueue::async(std::function<void()> block)
{
    {
        std::lock_guard guard(mutex_);
        blocks_.push_back(std::move(block));
    }
    wake_.notify_one();
}

void SerialQueue::asyncAfter(std::chrono::steady_clock::duration delay, std::function<void()> block)
{
    {
        std::lock_guard guard(mutex_);
        waiting_.emplace(std::chrono::steady_clock::now() + delay, std::move(block));
    }
    wake_.notify_one();
}

void SerialQueue::dropWaiting()
{
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> dropped;
    std::lock_guard guard(mutex_);
    dropped.swap(waiting_); // their captures go after the lock is let go
}

void SerialQueue::sync(const std::function<void()>& block)
{
    if (isCurrent()) {
        block();
        return;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    async([&] {
        try {
            block();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                const auto now = std::chrono::steady_clock::now();
                while (!waiting_.empty() && waiting_.begin()->first <= now) {
                    blocks_.push_back(std::move(waiting_.begin()->second));
                    waiting_.erase(waiting_.begin());
                }
                if (!blocks_.empty() || stopping_)
                    break;
                if (waiting_.empty())
                    wake_.wait(lock);
                else
                    wake_.wait_until(lock, waiting_.begin()->first);
            }
            if (blocks_.empty())
                return;
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        block();
        // Its captures may hold the queue's last owner: they go here, where a queue they destroy is
        // noticed before the loop touches its members again.
        block = nullptr;
        if (ownQueueDestroyed)
            return;
    }
}
