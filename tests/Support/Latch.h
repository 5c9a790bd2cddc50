#pragma once

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

// Hands one value from a completion on another thread to the test. `wait` gives up after a minute (a
// hang, not a speed goal), failing the test.
template <typename T>
class Latch {
public:
    void set(T value)
    {
        {
            std::lock_guard guard(mutex_);
            ++count_;
            value_ = std::move(value);
        }
        ready_.notify_all();
    }

    T wait()
    {
        std::unique_lock lock(mutex_);
        if (!ready_.wait_for(lock, std::chrono::seconds(60), [this] { return value_.has_value(); })) {
            ADD_FAILURE() << "no completion within a minute";
            return T();
        }
        return *value_;
    }

    int count() const
    {
        std::lock_guard guard(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<T> value_;
    int count_ = 0;
};
