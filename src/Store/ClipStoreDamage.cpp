// Damage to the library found while it is open, and its repair beside it.
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>
#include <utility>

#include "Store/Checkpointer.h"
#include <QElapsedTimer>

#include "Store/ClipStore.h"
#include "Store/DamageRepair.h"
#include "Store/ReadError.h"
#include "Store/RecoveryJournal.h"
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
    std::atomic<qint64> soFar{0};     // items the repair under way has kept
    std::mutex meanwhileLock;         // guards the two below
    // What was deleted while the repair runs; also in its journal, which a kill leaves.
    QStringList deleted; // ids
    std::vector<HistoryClearing> clearings;
    QSet<QString> changed; // ids copied or changed while the repair runs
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
    // On an interim library the library's own file was found damaged at opening: repaired now.
    if (interim_ && !damage_->pending.exchange(true))
        DamageRepair::start(*this);
}

bool ClipStore::isRecovering() const
{
    return damage_ && damage_->pending;
}

qint64 ClipStore::recoveredSoFar() const
{
    return damage_ && damage_->pending ? damage_->soFar.load() : 0;
}

namespace {

// Records the deletion in the journal of the repair under way, so that a kill or a crash before the
// repair is done does not bring the items back from the damaged file. Nothing when the repair has not
// recorded its start yet: it then reads the file as the deletion left it.
void journalDeletion(const LibraryPaths& paths, const std::function<void(RecoveryJournal&)>& add)
{
    try {
        RecoveryJournal::update(paths, [&](RecoveryJournal& journal) {
            if (journal.damagedFile.isEmpty() || journal.stage != RecoveryJournal::Stage::building)
                return false;
            add(journal);
            return true;
        });
    } catch (const std::exception& e) {
        Log::error(Log::store(), "%s", e.what()); // still applied when the repair ends in this run
    }
}

} // namespace

void ClipStore::noteDeletedDuringRepair(const QStringList& ids)
{
    if (!isRecovering())
        return;
    {
        std::lock_guard guard(damage_->meanwhileLock);
        damage_->deleted << ids;
    }
    journalDeletion(*paths_, [&](RecoveryJournal& journal) { journal.deleted << ids; });
}

void ClipStore::noteChangedDuringRepair(const QString& id)
{
    if (!isRecovering())
        return;
    std::lock_guard guard(damage_->meanwhileLock);
    damage_->changed.insert(id);
}

void ClipStore::noteClearedDuringRepair(const HistoryClearing& clearing)
{
    if (!isRecovering())
        return;
    {
        std::lock_guard guard(damage_->meanwhileLock);
        damage_->clearings.push_back(clearing);
    }
    journalDeletion(*paths_, [&](RecoveryJournal& journal) { journal.clearings.push_back(clearing); });
}

void ClipStore::repairAgain()
{
    if (!damage_ || isRecovering())
        return;
    try {
        // Written whole and synced like every change of the journal, with what was deleted meanwhile.
        RecoveryJournal::update(*paths_, [](RecoveryJournal& journal) {
            if (!journal.givenUp())
                return false;
            journal.attempts = 0;
            journal.told = false;
            return true;
        });
    } catch (const std::exception& e) {
        Log::error(Log::store(), "could not begin the repair again: %s", e.what());
        return;
    }
    damage_->lastFailure.reset(); // asked for now: no pause after the last failure
    if (!damage_->pending.exchange(true))
        DamageRepair::start(*this);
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
    // Told at the opening, or when the last try failed.
    if (const std::optional<RecoveryJournal> journal = RecoveryJournal::read(*store.paths_); journal && journal->givenUp()) {
        Log::warning(Log::store(), "the library is damaged; its repair is not tried again after %d tries", journal->attempts);
        watch->pending = false;
        return;
    }
    store.stopReadingAside();
    if (watch->worker.joinable())
        watch->worker.join();
    watch->soFar = 0;
    // What was noted since the damage was handed over is kept: deleted, copied or changed before this
    // repair reads the file, it is carried into what it builds all the same (the swap takes it).
    // On an interim library every item in it was copied meanwhile.
    const bool interim = store.interim_;
    const double since = interim ? std::numeric_limits<double>::lowest() : store.now();
    const std::shared_ptr<const LibraryPaths> paths = store.paths_;
    const QString aside = LibraryRecovery::asideName(*paths, QDateTime::currentDateTime());
    watch->worker = std::thread([&store, watch, paths, aside, since, interim] {
        store.stopCheckRun(); // its connections would stay open on the file the swap moves
        // Until the repair ends, nothing folds the log into the damaged file: what is copied meanwhile
        // only adds to its log, and the file stays as the damage left it. (The checkpointer's end may
        // wait for the disk: not on the main thread.) An interim library is checkpointed as ever.
        if (!interim)
            store.db_.locked([&] {
                store.stopCheckpoints();
                sqlite3_wal_autocheckpoint(store.db_.rawHandle(), 0);
                sqlite3_db_config(store.db_.rawHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            });
        const LibraryRecovery::Progress progress = [&store, watch](LibraryRecovery::Step step, qint64 items) {
            watch->soFar = items;
            if (store.repairProgress_)
                store.repairProgress_(step, items);
        };
        LibraryRecovery::Outcome outcome;
        outcome.damagedFile = aside;
        try {
            // A disk that fails a read is no reason to rebuild anything.
            if (const std::optional<ReadError> unreadable = ReadError::find(paths->databaseFile())) {
                outcome.failure = QStringLiteral("could not read the library: %1").arg(unreadable->description());
                outcome.readError = true;
                Log::error(Log::store(), "%s", qUtf8Printable(*outcome.failure));
            } else {
                outcome.kept = LibraryRecovery::build(*paths, aside, progress, [&watch] { return watch->stop.load(); });
            }
        } catch (const std::exception& e) {
            outcome.failure = QString::fromUtf8(e.what());
        }
        if (outcome.failure)
            outcome.damagedFile = paths->databaseFile(); // still the library
        if (watch->stop) {
            Log::warning(Log::store(), "quitting before the repair of the library was done; it begins again at the next start");
            LibraryRecovery::uncount(*paths); // Tavrix quit: no failure of the repair
            return; // begun again at the next start
        }
        // Here too, not on the main thread: the swap waits for the disk (the renames and the record of
        // them synced), and only a call of the store's made meanwhile waits for it.
        if (!outcome.failure)
            swapIn(store, outcome, since, progress);
        else if (!interim)
            store.installRanking(); // the damaged file is still the library: checkpoints again
        outcome.interim = outcome.failure && store.interim_;
        const std::optional<RecoveryJournal> journal = RecoveryJournal::read(*paths);
        outcome.givenUp = outcome.failure && journal && journal->givenUp();
        MainQueue::async([&store, weak = std::weak_ptr<ClipStore::DamageWatch>(watch), outcome] {
            if (weak.lock())
                end(store, outcome);
        });
    });
}

LibraryRecovery::Meanwhile DamageRepair::meanwhile(ClipStore& store, double since, bool first)
{
    const bool interim = store.interim_;
    LibraryRecovery::Meanwhile meanwhile;
    QSet<QString> changed;
    QStringList deleted;
    std::vector<HistoryClearing> clearings;
    // Taken under the store's lock, where every write notes what it changes: a write either is done
    // and read here, or is noted for the next pass.
    store.db_.locked([&] {
        std::lock_guard guard(store.damage_->meanwhileLock);
        changed = std::exchange(store.damage_->changed, {});
        deleted = std::exchange(store.damage_->deleted, {});
        clearings = std::exchange(store.damage_->clearings, {});
    });
    if (first) {
        // The journal's include those of a repair a kill cut short.
        if (const std::optional<RecoveryJournal> journal = RecoveryJournal::read(*store.paths_)) {
            meanwhile.deleted = journal->deleted;
            meanwhile.clearings = journal->clearings;
        }
    }
    meanwhile.deleted << deleted;
    meanwhile.deleted.removeDuplicates();
    for (const HistoryClearing& clearing : clearings)
        if (std::find(meanwhile.clearings.begin(), meanwhile.clearings.end(), clearing) == meanwhile.clearings.end())
            meanwhile.clearings.push_back(clearing);
    try {
        QSet<QString> read;
        if (first) {
            for (const Row& row : store.db_.query(QStringLiteral("SELECT * FROM items WHERE created_at >= ?1"), {since})) {
                meanwhile.copied.push_back(ClipStore::decode(row));
                read.insert(meanwhile.copied.back().id);
            }
        }
        // Those changed or copied meanwhile, found by id: a copy stamped before `since` and written
        // after the salvage read the file, a pin, a paste, an enrichment.
        const QStringList ids(changed.begin(), changed.end());
        for (qsizetype at = 0; at < ids.size(); at += 500) {
            Database::Bindings batch;
            for (const QString& id : ids.mid(at, 500))
                if (!read.contains(id))
                    batch.emplace_back(id);
            if (batch.empty())
                continue;
            QStringList marks(qsizetype(batch.size()), QStringLiteral("?"));
            for (const Row& row : store.db_.query(QStringLiteral("SELECT * FROM items WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))), batch))
                meanwhile.copied.push_back(ClipStore::decode(row));
        }
    } catch (const SQLiteError& e) {
        if (interim)
            throw; // they are nowhere else: the interim library stays, and the repair fails
        Log::error(Log::store(), "could not read the items copied during the repair: %s", e.what());
    }
    try {
        meanwhile.beside = LibraryRecovery::besideRows(store);
        meanwhile.wholly = !interim; // the damaged library's own, as they are now
    } catch (const SQLiteError& e) {
        if (interim)
            throw;
        Log::error(Log::store(), "kept the collections and site icons the repair read: %s", e.what());
    }
    return meanwhile;
}

void DamageRepair::swapIn(ClipStore& store, LibraryRecovery::Outcome& outcome, double since,
    const LibraryRecovery::Progress& progress)
{
    // What was copied, changed and deleted since the repair began goes into the new library before it
    // is recorded complete, in two passes: the first, and its sync of the whole file, while the store
    // goes on; the second, of what the first did not see (a few rows), under the store's lock with the
    // renames, so that every other call waits only for that.
    const LibraryPaths& paths = *store.paths_;
    const bool interim = store.interim_;
    bool deletedMeanwhile = false;
    const auto deletions = [&](LibraryRecovery::Meanwhile&& changes) {
        // The copy set aside stays for the launch's prune, to be removed from Settings.
        deletedMeanwhile = deletedMeanwhile || userDeleted(changes.deleted, changes.clearings);
        return std::move(changes);
    };
    try {
        LibraryRecovery::addToBuilt(paths, deletions(meanwhile(store, since, true)), &outcome.expired);
        QElapsedTimer held;
        store.db_.locked([&] {
            held.start();
            outcome.kept = LibraryRecovery::addToBuilt(paths, deletions(meanwhile(store, since, false)), &outcome.expired);
            store.stopCheckpoints();
            const auto moveFiles = [&] { LibraryRecovery::swap(paths, outcome.kept, outcome.expired, progress); };
            const QString library = paths.databaseFile();
            store.db_.reopen([&] {
                if (store.searchDB_)
                    store.searchDB_->reopen(moveFiles, library);
                else
                    moveFiles();
            }, library);
            store.interim_ = false;
            store.migrate();
            Log::info(Log::store(), "the swap held the library for %lld ms", static_cast<long long>(held.elapsed()));
        });
        QDir(LibraryRecovery::buildFolder(paths)).removeRecursively(); // empty of the library now
        if (interim)
            LibraryRecovery::removeInterim(paths); // what it held is in the library, on disk
        // The damaged file, and above all its log, hold what was deleted meanwhile.
        if (deletedMeanwhile)
            outcome.damagedRemoved = LibraryRecovery::removeDamagedCopies(paths) > 0;
    } catch (const std::exception& e) {
        outcome.failure = QString::fromUtf8(e.what());
        outcome.damagedFile = paths.databaseFile();
        LibraryRecovery::fail(paths, *outcome.failure);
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
    if (!outcome.failure) {
        store.fullTextMerge_.soon(); // what was deleted meanwhile left its words in the new index
        store.sweepContentFiles(); // and its files, which the library under repair could still name
        store.storeKeptAsideSoon(); // the copies the damaged library could not take
        store.notify({ClipStore::Change::Bulk{}});
    }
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
