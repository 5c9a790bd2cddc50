#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>

// Another connection to a library's file that holds a read open, as an sqlite3 shell or a backup tool
// does: under WAL it keeps the log from being emptied while it lasts. It lets go when asked, or by itself
// after `bound`, so that code that wrongly waits for it ends late instead of hanging the test.
class HeldReader {
public:
    HeldReader(const QString& databaseFile, std::chrono::milliseconds bound)
    {
        std::unique_lock lock(mutex_);
        thread_ = std::thread([this, file = databaseFile.toUtf8(), bound] {
            sqlite3* db = nullptr;
            sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_exec(db, "BEGIN; SELECT COUNT(*) FROM items;", nullptr, nullptr, nullptr);
            std::unique_lock inner(mutex_);
            holding_ = true;
            changed_.notify_all();
            changed_.wait_for(inner, bound, [this] { return released_; });
            sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
        });
        changed_.wait(lock, [this] { return holding_; });
    }
    ~HeldReader() { release(); }
    HeldReader(const HeldReader&) = delete;
    HeldReader& operator=(const HeldReader&) = delete;

    // Ends the read and closes the connection.
    void release()
    {
        {
            std::lock_guard guard(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool released_ = false;
    std::thread thread_;
};
