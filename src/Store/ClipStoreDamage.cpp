// Damage to the library found while it is open, and its repair beside it.
#include <QDateTime>
#include <chrono>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

#include "Store/Checkpointer.h"
#include "Store/ClipStore.h"
#include "Store/DamageRepair.h"
#include "Store/ReadError.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"

namespace {

// A repair that failed (a full disk, say) is tried again when damage is met again, but not sooner than
// this: each try writes until the disk is full.
constexpr auto kRetryAfter = std::chrono::minutes(10);

} // namespace

struct ClipStore::DamageWatch {
    std::function<void(const LibraryRecovery::Outcome&)> done;
    std::atomic<bool> pending{false}; // from the hand-over until the repair has ended
    std::atomic<bool> stop{false};    // the store is going
    std::thread worker;
    std::optional<QString> lastFailure; // told once; main thread
    std::chrono::steady_clock::time_point failedAt;
};

void ClipStore::recoverFromDamage(std::function<void(const LibraryRecovery::Outcome&)> done)
{
    damage_ = std::make_shared<DamageWatch>();
    damage_->done = std::move(done);
    const auto handler = [this, watch = std::weak_ptr<DamageWatch>(damage_)] { handOverDamage(watch); };
    db_.setDamageHandler(handler);
    if (searchDB_)
        searchDB_->setDamageHandler(handler);
}

bool ClipStore::isRecovering() const
{
    return damage_ && damage_->pending;
}

void ClipStore::handOverDamage(const std::weak_ptr<DamageWatch>& watch)
{
    // Runs inside the failing call, on whichever thread made it: it only hands the news to the main
    // thread, which starts the repair.
    const std::shared_ptr<DamageWatch> held = watch.lock();
    if (!held || held->pending.exchange(true))
        return;
    MainQueue::async([this, watch] {
        if (watch.lock())
            DamageRepair::start(*this);
    });
}

void DamageRepair::start(ClipStore& store)
{
    const std::shared_ptr<ClipStore::DamageWatch> watch = store.damage_;
    if (watch->lastFailure && std::chrono::steady_clock::now() - watch->failedAt < kRetryAfter) {
        watch->pending = false;
        return;
    }
    store.stopReadingAside();
    if (watch->worker.joinable())
        watch->worker.join();
    const double since = store.now();
    const std::shared_ptr<const LibraryPaths> paths = store.paths_;
    const QString aside = LibraryRecovery::asideName(*paths, QDateTime::currentDateTime());
    watch->worker = std::thread([&store, watch, paths, aside, since] {
        // Until the repair ends, nothing folds the log into the damaged file: what is copied meanwhile
        // only adds to its log, and the file stays as the damage left it. (The checkpointer's end may
        // wait for the disk: not on the main thread.)
        store.db_.locked([&] {
            if (store.checkpointer_) {
                Checkpointer::detach(store.db_);
                store.checkpointer_.reset();
            }
            sqlite3_wal_autocheckpoint(store.db_.rawHandle(), 0);
            sqlite3_db_config(store.db_.rawHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        });
        LibraryRecovery::Outcome outcome;
        outcome.damagedFile = aside;
        try {
            // A disk that fails a read is no reason to rebuild anything.
            if (const std::optional<ReadError> unreadable = ReadError::find(paths->databaseFile())) {
                outcome.failure = QStringLiteral("could not read the library: %1").arg(unreadable->description());
                outcome.readError = true;
                Log::error(Log::store(), "%s", qUtf8Printable(*outcome.failure));
            } else {
                outcome.kept = LibraryRecovery::build(*paths, aside, [&](LibraryRecovery::Step, qint64) {
                    if (watch->stop)
                        throw std::runtime_error("Tavrix quit before the repair was done");
                });
            }
        } catch (const std::exception& e) {
            outcome.failure = QString::fromUtf8(e.what());
        }
        if (outcome.failure)
            outcome.damagedFile = paths->databaseFile(); // still the library
        if (watch->stop)
            return; // begun again at the next start
        // Here too, not on the main thread: the swap waits for the disk (the renames and the record of
        // them synced), and only a call of the store's made meanwhile waits for it.
        if (!outcome.failure)
            swapIn(store, outcome, since);
        else
            store.installRanking(); // the damaged file is still the library: checkpoints again
        MainQueue::async([&store, weak = std::weak_ptr<ClipStore::DamageWatch>(watch), outcome] {
            if (weak.lock())
                end(store, outcome);
        });
    });
}

void DamageRepair::swapIn(ClipStore& store, LibraryRecovery::Outcome& outcome, double since)
{
    // The copies made since the repair began, and two renames: every other call of the store waits.
    try {
        store.db_.locked([&] {
            std::vector<ClipItem> meanwhile;
            try {
                for (const Row& row : store.db_.query(QStringLiteral("SELECT * FROM items WHERE created_at >= ?1"), {since}))
                    meanwhile.push_back(ClipStore::decode(row));
            } catch (const SQLiteError& e) {
                Log::error(Log::store(), "could not read the items copied during the repair: %s", e.what());
            }
            const auto moveFiles = [&] { LibraryRecovery::swap(*store.paths_, outcome.kept); };
            store.db_.reopen([&] {
                if (store.searchDB_)
                    store.searchDB_->reopen(moveFiles);
                else
                    moveFiles();
            });
            store.migrate();
            std::vector<ClipItem> missing;
            for (ClipItem& item : meanwhile)
                if (!store.item(item.id))
                    missing.push_back(std::move(item));
            store.writeAll(missing);
            outcome.kept += qint64(missing.size());
        });
    } catch (const std::exception& e) {
        outcome.failure = QString::fromUtf8(e.what());
        outcome.damagedFile = store.paths_->databaseFile();
        LibraryRecovery::fail(*store.paths_, *outcome.failure);
    }
    if (!store.installRanking())
        Log::warning(Log::store(), "the library's search could not install its ranking function");
}

void DamageRepair::end(ClipStore& store, const LibraryRecovery::Outcome& outcome)
{
    const std::shared_ptr<ClipStore::DamageWatch> watch = store.damage_;
    if (watch->worker.joinable())
        watch->worker.join();
    const bool told = outcome.failure && watch->lastFailure == outcome.failure;
    watch->lastFailure = outcome.failure;
    watch->failedAt = std::chrono::steady_clock::now();
    watch->pending = false;
    if (!outcome.failure)
        store.notify({ClipStore::Change::Bulk{}});
    if (!told && watch->done)
        watch->done(outcome);
}

void DamageRepair::tellReadError(ClipStore& store, const QString& description)
{
    const std::weak_ptr<ClipStore::DamageWatch> watch = store.damage_;
    const std::shared_ptr<ClipStore::DamageWatch> held = watch.lock();
    if (!held || held->pending.exchange(true))
        return;
    LibraryRecovery::Outcome outcome;
    outcome.damagedFile = store.paths_->databaseFile();
    outcome.failure = QStringLiteral("could not read the library: %1").arg(description);
    outcome.readError = true;
    Log::error(Log::store(), "%s", qUtf8Printable(*outcome.failure));
    MainQueue::async([&store, watch, outcome] {
        const std::shared_ptr<ClipStore::DamageWatch> alive = watch.lock();
        if (!alive)
            return;
        const bool told = alive->lastFailure == outcome.failure;
        alive->lastFailure = outcome.failure;
        alive->failedAt = std::chrono::steady_clock::now();
        alive->pending = false;
        if (!told && alive->done)
            alive->done(outcome);
    });
}

void DamageRepair::stop(ClipStore& store)
{
    if (!store.damage_)
        return;
    store.damage_->stop = true;
    if (store.damage_->worker.joinable())
        store.damage_->worker.join();
}
