// The check of every page of the library, on a thread of its own when the library is idle.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Store/ClipStore.h"
#include "Store/DamageRepair.h"
#include "Store/LibraryCheck.h"
#include "Util/Log.h"
#include "Util/ThreadPriority.h"

namespace {

// Key of the one row in library_state that this code writes and lastCheckTime() reads back.
const QString kLastCheckKey = QStringLiteral("lastCheck");

} // namespace

// Held by idleCheck_, while the read-error handlers keep only weak references. Two flags end work
// at different depths: `ending` ends the thread, `stopRun` only the run in hand.
struct ClipStore::IdleCheck {
    CheckTiming timing;
    std::mutex lock; // guards `ending`
    std::condition_variable wake;
    bool ending = false;
    // Makes the next check due whatever everySeconds says; the idle wait still applies.
    std::atomic<bool> afterReadError{false};
    std::atomic<bool> stopRun{false}; // the run under way ends
    std::mutex running;               // held by a run
    std::thread thread;
};

void ClipStore::checkWhenIdle(const CheckTiming& timing)
{
    stopCheckingWhenIdle();
    idleCheck_ = std::make_shared<IdleCheck>();
    idleCheck_->timing = timing;
    // The databases can keep this handler longer than the check lives, so it holds a weak
    // reference and does nothing once the check is gone.
    const auto readError = [check = std::weak_ptr<IdleCheck>(idleCheck_)] {
        if (const std::shared_ptr<IdleCheck> held = check.lock())
            held->afterReadError = true;
    };
    db_.setReadErrorHandler(readError);
    if (searchDB_)
        searchDB_->setReadErrorHandler(readError);
    // The thread uses a plain pointer to the check, so it must be joined before idleCheck_ is
    // replaced; that is why the earlier one is stopped first.
    idleCheck_->thread = std::thread([this, check = idleCheck_.get()] {
        ThreadPriority::lowerToBackground();
        // No real count is expected to equal this, so the first poll starts the quiet time.
        quint64 activity = ~quint64(0);
        double quietSince = now();
        for (;;) {
            {
                std::unique_lock guard(check->lock);
                check->wake.wait_for(guard, std::chrono::milliseconds(check->timing.pollMilliseconds), [&] { return check->ending; });
                if (check->ending)
                    return;
            }
            // Searches write nothing but are use all the same, so they also restart the quiet
            // time.
            const quint64 seen = writeCount() + searches_;
            if (seen != activity) {
                activity = seen;
                quietSince = now();
            }
            if (now() - quietSince < check->timing.idleSeconds)
                continue;
            const std::optional<double> last = lastCheckTime();
            // With everySeconds at 100 and a check recorded at 1000, polls before 1100 stop here.
            // No record means the check is due.
            if (!check->afterReadError && last && now() - *last < check->timing.everySeconds)
                continue;
            std::lock_guard run(check->running);
            // Looked at under the run's lock, which a repair's start waits for.
            if (interim_ || isRecovering() || check->stopRun)
                continue;
            // Cleared before the run, so that a read error during it still brings another.
            check->afterReadError = false;
            const LibraryCheck::Finding finding = LibraryCheck::run(databaseFile(), check->stopRun);
            switch (finding.kind) {
            // Only this result moves the recorded time; after the others the interval still counts
            // from the last sound check.
            case LibraryCheck::Finding::Kind::sound:
                try {
                    // Not counted as writes: the check's own record is no sign of the user.
                    db_.runUncounted(QStringLiteral("CREATE TABLE IF NOT EXISTS library_state (key TEXT PRIMARY KEY, value);"));
                    db_.runUncounted(QStringLiteral("INSERT OR REPLACE INTO library_state (key, value) VALUES (?1, ?2)"), {kLastCheckKey, now()});
                } catch (const SQLiteError& e) {
                    Log::warning(Log::store(), "could not record the library check: %s", e.what());
                }
                break;
            case LibraryCheck::Finding::Kind::damaged:
                Log::error(Log::store(), "the library check found the library damaged: %s", qUtf8Printable(finding.problem));
                handOverDamage(damage_);
                break;
            case LibraryCheck::Finding::Kind::unreadable:
                DamageRepair::tellReadError(*this, finding.readError->description());
                break;
            case LibraryCheck::Finding::Kind::notChecked:
                break;
            }
        }
    });
}

std::optional<double> ClipStore::lastCheckTime()
{
    if (!hasLibraryState())
        return std::nullopt;
    for (const Row& row : db_.query(QStringLiteral("SELECT value FROM library_state WHERE key = ?1"), {kLastCheckKey})) {
        const SQLValue value = row.value(QStringLiteral("value"));
        if (const std::optional<qint64> whole = value.intValue())
            return double(*whole);
        return value.doubleValue();
    }
    return std::nullopt;
}

// Returns once no run is under way. The repair calls this with its pending flag already set, so no
// new run begins after stopRun is lowered again.
void ClipStore::stopCheckRun()
{
    if (!idleCheck_)
        return;
    idleCheck_->stopRun = true;
    { std::lock_guard wait(idleCheck_->running); }
    idleCheck_->stopRun = false;
}

void ClipStore::stopCheckingWhenIdle()
{
    if (!idleCheck_)
        return;
    {
        // Set under the lock, or the wake could fall between the thread's test of `ending` and its
        // sleep, and be lost until the poll time passes.
        std::lock_guard guard(idleCheck_->lock);
        idleCheck_->ending = true;
    }
    idleCheck_->stopRun = true;
    idleCheck_->wake.notify_all();
    if (idleCheck_->thread.joinable())
        idleCheck_->thread.join();
}
