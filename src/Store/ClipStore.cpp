// Opening, change events and writes of the library store.
#include "Store/ClipStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <chrono>
#include <map>
#include <mutex>

#include "Model/MetadataKeys.h"
#include "Store/Checkpointer.h"
#include "Store/DamageRepair.h"
#include "Store/FullTextRanking.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"
#include "Util/WallClock.h"

namespace {

std::shared_ptr<const LibraryPaths> withFolders(const LibraryPaths& paths)
{
    paths.createDirectories();
    return std::make_shared<const LibraryPaths>(paths);
}

// The row goes above the newest one, as SQLite would place it, and above ?23: a clearing under way
// deletes the rows up to its mark, and a row deleted from the top would otherwise free its rowid for
// the next copy (ClipStoreHistory.cpp).
const QString kInsert = QStringLiteral(
    "INSERT INTO items (id, kind, created_at, updated_at, last_accessed_at, title, text, ocr_text, "
    "source_app, source_bundle_id, source_url, source_domain, source_title, blob_path, thumb_path, "
    "file_name, uti, byte_size, is_saved, content_hash, enrichment, metadata_json, rowid) "
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    " MAX(IFNULL((SELECT rowid FROM items ORDER BY rowid DESC LIMIT 1), 0), ?23) + 1)");

const QString kRewrite = QStringLiteral(
    "UPDATE items SET kind=?2, created_at=?3, updated_at=?4, last_accessed_at=?5, title=?6, text=?7, "
    "ocr_text=?8, source_app=?9, source_bundle_id=?10, source_url=?11, source_domain=?12, source_title=?13, "
    "blob_path=?14, thumb_path=?15, file_name=?16, uti=?17, byte_size=?18, is_saved=?19, content_hash=?20, "
    "enrichment=?21, metadata_json=?22 WHERE id=?1");

} // namespace

struct ClipStore::Observers {
    std::mutex lock;
    std::map<QUuid, Handler> handlers;
};

ClipStore::ClipStore(const LibraryPaths& libraryPaths) : ClipStore(libraryPaths, libraryPaths.databaseFile(), false)
{
}

ClipStore::ClipStore(const LibraryPaths& libraryPaths, const QString& interimFile, LibraryRecovery::Progress progress)
    : ClipStore(libraryPaths, interimFile, true)
{
    repairProgress_ = std::move(progress);
}

ClipStore::ClipStore(const LibraryPaths& libraryPaths, const QString& databaseFile, bool interim)
    : paths_(withFolders(libraryPaths))
    , db_(databaseFile)
    , blobs_(std::make_shared<BlobStore>(paths_, &db_))
    , clock_(&WallClock::now)
    , observers_(std::make_shared<Observers>())
    , interim_(interim)
    , pending_(paths_->root + QStringLiteral("/pending-copies"), [this](const ClipItem& item) { return bindings(item); })
{
    fullTextMerge_.dropEmptyLevels(); // those of a build that left them, before FTS5 reads the record
    migrate();
    tieFullTextRows();
    if (const auto clearing = clearingUnderWay())
        rowidFloor_ = clearing->mark; // copies made before finishClearing stay above it
    try {
        searchDB_ = std::make_unique<Database>(databaseFile, Database::Access::readOnly);
    } catch (const SQLiteError& e) {
        Log::warning(Log::store(), "searching on the main connection: %s", e.what());
    }
    rankingInstalled_ = installRanking();
    if (!rankingInstalled_)
        Log::warning(Log::store(), "search ranks with plain bm25: the ranking function could not be installed");
    watchForReplacement();
    fullTextMerge_.whenDue(); // one a quit or a kill cut short
    rewriteLettersWhenDue();
    contentFileSweep_.indexPaths();
}

bool ClipStore::installRanking()
{
    // On both connections: the tests and diagnostics rank on the main one too.
    const auto install = [](Database& connection) {
        return connection.locked([&] {
            return FullTextRanking::install(connection.rawHandle(), "items_fts", [&connection] { return connection.stopRequested(); });
        });
    };
    stopCheckpoints(); // an earlier one's, detached before it goes
    db_.locked([&] {
        try {
            checkpointer_ = std::make_unique<Checkpointer>(databaseFile(), withoutWaiting_);
            checkpointer_->attach(db_);
        } catch (const SQLiteError& e) {
            Log::warning(Log::store(), "checkpoints run inside the writes: %s", e.what());
        }
    });
    bool installed = install(db_);
    if (searchDB_)
        installed = install(*searchDB_);
    return installed;
}

void ClipStore::stopCheckpoints()
{
    db_.locked([&] {
        if (!checkpointer_)
            return;
        Checkpointer::detach(db_);
        checkpointer_.reset();
    });
}

ClipStore::~ClipStore()
{
    closing_ = true;
    stopCheckingWhenIdle();
    DamageRepair::stop(*this);
    stopReadingAside();
    fullTextMerge_.await(); // their steps see closing_ and end
    contentFileSweep_.await();
    awaitLettersRewrite();
    awaitSteps(storingKeptAside_);
    // What waits for its time refers to this store; the lock below lets what is queued run first.
    // Dropped on the queue: a block there that queues one for later did so before, or sees closing_.
    db_.locked([&] { db_.dropDelayed(); });
    db_.locked([&] {
        if (checkpointer_)
            Checkpointer::detach(db_);
    });
    if (db_.fileReplaced()) {
        // Another program put a file of its own where the library was. The log beside it is still this
        // connection's: folded into the file this connection has open and emptied, it is never replayed
        // into the other file, which its next opening reads as it was made.
        Log::warning(Log::store(), "the library file %s was replaced while Tavrix ran; what was copied meanwhile is in the file it replaced",
            qUtf8Printable(databaseFile()));
        try {
            db_.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        } catch (const SQLiteError& e) {
            Log::error(Log::store(), "could not fold the log into the replaced library file: %s", e.what());
        }
    }
    blobs_->close();
}

void ClipStore::setClock(std::function<double()> clock) { clock_ = std::move(clock); }

double ClipStore::now() const { return clock_(); }

QUuid ClipStore::observe(Handler handler)
{
    const QUuid token = QUuid::createUuid();
    std::lock_guard guard(observers_->lock);
    observers_->handlers.emplace(token, std::move(handler));
    return token;
}

void ClipStore::removeObserver(const QUuid& token)
{
    std::lock_guard guard(observers_->lock);
    observers_->handlers.erase(token);
}

void ClipStore::notify(const Change& change)
{
    notify(std::vector<Change>{change});
}

void ClipStore::notify(const std::vector<Change>& changes)
{
    std::vector<QUuid> tokens;
    {
        std::lock_guard guard(observers_->lock);
        for (const auto& entry : observers_->handlers)
            tokens.push_back(entry.first);
    }
    if (tokens.empty() || changes.empty() || !QCoreApplication::instance())
        return; // without an event loop there is no main thread to deliver to
    MainQueue::async([registered = std::weak_ptr<Observers>(observers_), tokens = std::move(tokens), changes] {
        // In order, each change to every handler; looked up afresh each time: an earlier call may
        // remove a handler or close the store.
        for (const Change& change : changes) {
            for (const QUuid& token : tokens) {
                const std::shared_ptr<Observers> observers = registered.lock();
                if (!observers)
                    return;
                Handler handler;
                {
                    std::lock_guard guard(observers->lock);
                    const auto found = observers->handlers.find(token);
                    if (found == observers->handlers.end())
                        continue;
                    handler = found->second;
                }
                handler(change);
            }
        }
    });
}

Database::Bindings ClipStore::insertBindings(const ClipItem& item) const
{
    Database::Bindings values = bindings(item);
    values.push_back(SQLValue::Int{rowidFloor_.load()});
    return values;
}

void ClipStore::insert(const ClipItem& item)
{
    // The item row and its full-text row are written together or not at all.
    db_.write([&] {
        noteChangedDuringRepair(item.id); // under the write's lock, as every note: the swap waits for it
        db_.run(kInsert, insertBindings(item));
        index(item);
    });
    notify({Change::Inserted{item}});
}

void ClipStore::insertAll(const std::vector<ClipItem>& items)
{
    writeAll(items);
    for (const ClipItem& item : items)
        notify({Change::Inserted{item}});
}

void ClipStore::writeAll(const std::vector<ClipItem>& items)
{
    db_.write([&] {
        bool parted = false;
        for (const ClipItem& item : items) {
            noteChangedDuringRepair(item.id);
            db_.run(kInsert, insertBindings(item));
            try {
                db_.write([&] { index(item); });
            } catch (const SQLiteError& e) {
                Log::warning(Log::store(), "item %s stored without its full-text row: %s", qUtf8Printable(item.id), e.what());
                parted = true;
            }
        }
        if (parted)
            forgetFullTextTie(); // the next opening rewrites the missing rows
    });
}

void ClipStore::putAll(const std::vector<ClipItem>& items)
{
    db_.write([&] {
        for (const ClipItem& item : items) {
            if (db_.run(kRewrite, bindings(item)) == 0)
                db_.run(kInsert, insertBindings(item));
            index(item);
        }
    });
}

std::optional<ClipItem> ClipStore::rewrite(const ClipItem& item)
{
    ClipItem copy = item;
    copy.updatedAt = now();
    noteChangedDuringRepair(item.id);
    if (db_.run(kRewrite, bindings(copy)) == 0)
        return std::nullopt;
    index(copy);
    return copy;
}

void ClipStore::update(const ClipItem& item)
{
    if (auto copy = db_.write([&] { return rewrite(item); }))
        notify({Change::Updated{*copy}});
}

std::optional<ClipItem> ClipStore::updateMerging(
    const QString& id, const std::function<std::optional<ClipItem>(const ClipItem& stored)>& merge)
{
    auto copy = db_.write([&]() -> std::optional<ClipItem> {
        const std::optional<ClipItem> current = item(id);
        if (!current)
            return std::nullopt;
        std::optional<ClipItem> merged = merge(*current);
        if (!merged)
            return std::nullopt;
        merged->id = current->id;
        return rewrite(*merged);
    });
    if (copy)
        notify({Change::Updated{*copy}});
    return copy;
}

void ClipStore::touch(const QString& id)
{
    try {
        db_.locked([&] {
            noteChangedDuringRepair(id);
            db_.run(QStringLiteral("UPDATE items SET last_accessed_at=?2 WHERE id=?1"), {id, now()});
        });
    } catch (const SQLiteError&) {
    }
}

void ClipStore::setSaved(bool saved, const QStringList& ids)
{
    for (const QString& id : ids) {
        // Read and rewrite in one transaction, so that a write-back made meanwhile is not lost.
        auto copy = db_.write([&]() -> std::optional<ClipItem> {
            auto current = item(id);
            if (!current)
                return std::nullopt;
            current->isSaved = saved;
            return rewrite(*current);
        });
        if (copy)
            notify({Change::Updated{*copy}});
    }
}
