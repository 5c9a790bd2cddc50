#pragma once

#include <thread>

#include "Store/Database.h"
#include "Support/Latch.h"

// Keeps a connection's queue busy from another thread, as a long statement would, until released.
class ConnectionHold {
public:
    explicit ConnectionHold(Database& db)
        : thread_([&db, this] {
              db.locked([&] {
                  holding_.set(true);
                  release_.wait();
              });
          })
    {
        holding_.wait();
    }
    ~ConnectionHold() { release(); }
    ConnectionHold(const ConnectionHold&) = delete;
    ConnectionHold& operator=(const ConnectionHold&) = delete;

    void release()
    {
        if (!thread_.joinable())
            return;
        release_.set(true);
        thread_.join();
    }

private:
    Latch<bool> holding_;
    Latch<bool> release_;
    std::thread thread_;
};
