#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// One named thread that runs blocks in FIFO order. `sync` called on the queue's own thread runs the
// block at once, so code already on the queue may call back into it without deadlock.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue(); // runs what is queued, then stops the thread; from one of its own blocks, drops the rest
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }
    bool isCurrent() const;

    void async(std::function<void()> block);
    // Runs `block` once `delay` has passed, behind the blocks queued by then. A block still waiting for
    // its time when the queue stops is dropped, never run.
    void asyncAfter(std::chrono::steady_clock::duration delay, std::function<void()> block);
    // Drops the blocks still waiting for their time.
    void dropWaiting();
    // Runs `block` on the queue and waits for it; exceptions thrown by the block reach the caller.
    void sync(const std::function<void()>& block);

    template <typename F>
    auto syncResult(F&& f) -> decltype(f())
    {
        using R = decltype(f());
        if constexpr (std::is_void_v<R>) {
            sync(std::forward<F>(f));
        } else {
            std::optional<R> result;
            sync([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> blocks_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> waiting_; // by their time
    bool stopping_ = false;
    std::thread thread_;
};

