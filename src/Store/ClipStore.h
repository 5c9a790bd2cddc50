#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "Model/ClipItem.h"
#include "Store/BlobStore.h"
#include "Store/ContentFileSweep.h"
#include "Store/Database.h"
#include "Store/FullTextMerge.h"
#include "Store/LibraryPaths.h"
#include "Store/LibraryRecovery.h"
#include "Store/PendingCopies.h"
#include "Util/HeapReserve.h"

class Checkpointer;

// Which items a listing, search or count covers (ClipStore::Filter).
struct ClipStoreFilter {
    bool savedOnly = false;
    QSet<ItemKind> kinds; // empty: every kind
    std::optional<QString> collectionID;
    qint64 limit = 500;
    qint64 offset = 0;
};

// The library store: one per open library, the only way to its database and content files. Any thread
// may call it; change events reach observers on the main thread, asynchronously.
class ClipStore {
public:
    struct Change {
        struct Inserted { ClipItem item; bool operator==(const Inserted&) const = default; };
        struct Updated { ClipItem item; bool operator==(const Updated&) const = default; };
        struct Deleted { QString id; bool operator==(const Deleted&) const = default; };
        struct Bulk { bool operator==(const Bulk&) const = default; };
        std::variant<Inserted, Updated, Deleted, Bulk> value;
        bool operator==(const Change&) const = default;
    };
    using Handler = std::function<void(const Change&)>;

    using Filter = ClipStoreFilter;

    struct Collection {
        QString id;
        QString name;
        double createdAt = 0;
        qint64 itemCount = 0;
        bool operator==(const Collection&) const = default;
    };

    // The schema version this build writes. A library of a later version is opened as it is: nothing in
    // its schema or full-text rows is changed.
    static constexpr qint64 schemaVersion = 3;

    // Creates the folders, opens the database and brings its schema to the current version; throws the
    // first failure, and then no store exists.
    explicit ClipStore(const LibraryPaths& paths);
    // Opens an interim library in `interimFile` (made when missing) for a library whose own file is
    // damaged and cannot be opened: the store goes on with it, its content files in the library's own
    // folders, while recoverFromDamage has the damaged file repaired on a thread of its own; the repaired
    // library then takes the interim one's place with everything written here meanwhile. `progress`
    // hears the repair's steps, on that thread. LibraryRecovery::open makes it.
    ClipStore(const LibraryPaths& paths, const QString& interimFile, LibraryRecovery::Progress progress);
    // Closes the content files to writes still under way elsewhere (a site-icon download).
    ~ClipStore();
    ClipStore(const ClipStore&) = delete;
    ClipStore& operator=(const ClipStore&) = delete;

    // The library folder, one value for everything that reads or writes its files: the content files
    // here and the thumbnail cache's decodes, which may outlive the store and so share it.
    const LibraryPaths& paths() const { return *paths_; }
    std::shared_ptr<const LibraryPaths> sharedPaths() const { return paths_; }
    // The database file the store has open: the library's own, or an interim one. Any thread.
    QString databaseFile() const { return db_.path(); }
    // Whether that is an interim library, until the repaired one takes its place. Any thread.
    bool isOnInterimLibrary() const { return interim_; }
    // Writes the content files that items and site-icon records refer to.
    BlobStore& blobs() { return *blobs_; }
    // The same, for work that may outlive the store: once the store is gone it is closed and every write
    // through it throws, so hold it weakly.
    std::shared_ptr<BlobStore> sharedBlobs() const { return blobs_; }

    // Observers. Handlers should hold their owner weakly.
    QUuid observe(Handler handler);
    // From then on the handler is never called, also not with changes already on their way.
    void removeObserver(const QUuid& token);
    // Delivers the change, later, on the main thread, to every handler registered now that is still
    // registered then; nothing once the store is gone.
    void notify(const Change& change);
    // The same for several changes, delivered in their order in one go.
    void notify(const std::vector<Change>& changes);

    // Rows.
    std::vector<SQLValue> bindings(const ClipItem& item) const;
    static ClipItem decode(const Row& row);
    // Writes the item's full-text row, replacing any earlier one; nothing when the item has no row.
    void index(const ClipItem& item);

    // Writes. Throwing ones throw SQLiteError and leave the library as it was.
    void insert(const ClipItem& item);
    // Inserts every item in one transaction: a row that cannot be written rolls all of them back and
    // throws; a full-text row that cannot be written leaves that item unindexed. Announces each item.
    void insertAll(const std::vector<ClipItem>& items);
    // Writes the items as they are, updatedAt unstamped, in one transaction: the row of an id already
    // there is rewritten (its memberships stay), a missing one inserted, each with its full-text row.
    // Announces nothing: for a library being built.
    void putAll(const std::vector<ClipItem>& items);
    // Stamps updatedAt and rewrites the row and its full-text row; an id with no row writes nothing.
    void update(const ClipItem& item);
    // Reads the stored item, hands it to `merge` and writes what that answers (stamped, as update does),
    // all in one write transaction: a change another writer makes meanwhile waits for it and is never
    // overwritten by an older copy. Nothing is written when the id has no row or `merge` answers none.
    // Answers the written item; throws like update.
    std::optional<ClipItem> updateMerging(const QString& id,
                                          const std::function<std::optional<ClipItem>(const ClipItem& stored)>& merge);
    void touch(const QString& id);
    void setSaved(bool saved, const QStringList& ids);
    // Deletes the items, their full-text rows and the content files nothing else refers to, and the
    // damaged files a repair set aside (which hold them too; so does deleteHistory, not the prune);
    // answers how many rows were deleted.
    // `writing`, when given, gets how long the deletion's transaction took.
    qint64 deleteItems(const QStringList& ids, std::chrono::steady_clock::duration* writing = nullptr);
    // The prune and the clearing delete in short steps, each a transaction of its own (see
    // ClipStoreHistory.cpp): observers hear of the items of each step once it is written. Both answer
    // how many items they selected; a step that fails ends them, and the count then says how many
    // were selected until then.
    qint64 pruneHistory(qint64 olderThanDays);
    // Also compacts the file; never waits for another connection's reader. A clearing cut short (a
    // kill, a crash) is finished by finishClearing.
    qint64 deleteHistory(bool includingPinned);
    // The same for the items copied before `copiedBefore` only: a clearing made elsewhere, applied
    // later (to the library a repair builds).
    qint64 deleteHistory(bool includingPinned, double copiedBefore);
    // Finishes a clearing of the history that a kill or a crash cut short, as the library records it;
    // answers how many more items it selected then, none when no clearing was cut short. Waits for the
    // deletion: call it off the main thread.
    std::optional<qint64> finishClearing();
    // Ends the lease and removes those of its files that nothing else refers to: for files written for
    // an item that went meanwhile.
    void abandonFiles(BlobStore::Lease& lease);

    // A copy: stored when the library takes it, else kept aside (PendingCopies) and stored later, with
    // those kept before it in the order they were copied, once the library takes them: at the next
    // copy, once a repair has ended and at the next launch (ClipStoreKeptAside.cpp). `failure` says
    // why the library refused it; the copy is lost only when nothing could keep it either.
    struct Keeping {
        enum class Outcome { stored, keptAside, lost };
        Outcome outcome = Outcome::stored;
        std::optional<ClipItem> stored; // as stored: with its content file
        QString failure;                // SQLite's words, or the content file's
        bool contentFile = false;       // it was the content file that could not be written
    };
    Keeping storeOrKeepAside(const PendingCopy& copy);
    // Stores the copies kept aside, this run's and those a run cut short left in the journal, oldest
    // first, until the library refuses one; answers how many it stored. Waits for the library.
    qint64 storeKeptAside();
    // The same on the library's queue, without waiting: what the launch does.
    void storeKeptAsideSoon();
    // While any copy is kept aside, storing them is tried again this often, on the library's queue, so
    // that they wait for no next copy once the library can take them (room made on the disk).
    static constexpr std::chrono::seconds kKeptAsideRetry{30};
    // Tests make it short.
    void setKeptAsideRetry(std::chrono::milliseconds every) { keptAsideRetryMilliseconds_ = every.count(); }
    // Hears each copy kept aside once it is stored later, on the library's queue (the capture hands
    // it on as it does a copy stored at once). None: not heard.
    void whenKeptCopyStored(std::function<void(const ClipItem&)> stored);
    // The newest copy kept aside with this content hash, made `within` seconds ago or later: a repeat
    // of it is a repeat too, as it is stored later.
    std::optional<PendingCopies::Twin> recentKeptAside(const QString& contentHash, double within);
    // The item table's columns in the order of `bindings`.
    static QStringList itemColumnNames();

    // Reads. None throws: a failure reads as empty, absent or 0.
    std::vector<ClipItem> items(const Filter& filter = {});
    // Runs on a read-only connection of its own, so it never holds up the other reads and the writes;
    // once `*cancelled` is true it stops early and answers the empty list. A search that could not be
    // made (an SQLite error, not a cancellation) answers the empty list too, and sets `*failed`.
    std::vector<ClipItem> search(const QString& query, const Filter& filter = {},
        const std::atomic<bool>* cancelled = nullptr, bool* failed = nullptr);
    // Readies the search connection for the first search, without waiting: one search of a common
    // letter, on that connection's thread and thrown away, brings in what every search needs (the
    // schema, the full-text index's structure, the ranking's room, the upper pages of the index and the
    // items), and memory is made ready for the thread: a sixteenth of the library file, at least 4 MiB
    // (or the whole file when smaller) and at most 8 MiB. A search asked for meanwhile runs after it.
    void prepareSearch();
    // Waits until the search connection has done what was asked of it before, the readying included.
    void awaitSearchReady();
    static QString ftsQuery(const QString& query);
    static constexpr qsizetype kMaxSearchWords = 32;
    static constexpr size_t kMaxPhraseLetters = 8; // the letters of one phrase of a run without spaces
    qint64 count(const Filter& filter = {});
    // The same count of every item, made on the library's queue without waiting for it: `done` gets it
    // there, after the writes asked for before (0 on a failure).
    void countLater(std::function<void(qint64)> done);
    // Runs `body` on the library's connection after what was asked of it before, and before what is
    // asked after, without waiting for it: for writes the caller need not see done (`body` may call the
    // store's own methods, and must not throw). The caller keeps the store until `body` has run
    // (`awaitLater`).
    void later(std::function<void()> body);
    void awaitLater();
    std::optional<ClipItem> item(const QString& id);
    std::optional<ClipItem> recentItem(const QString& contentHash, double within);
    qint64 databaseSizeBytes() const;
    // The columns of the item table, in their stored order.
    QStringList itemColumns();
    // Reads every item row and full-text row (counts both tables and ties each full-text row to its
    // item), throwing the SQLiteError of a damaged page; rows out of step are tied again. The opening
    // itself reads only what it needs.
    void readEveryRow();
    // The same read on a read-only connection and a thread of their own, so that nothing waits for it:
    // what the application does once it is up, to find a damaged page that the opening did not read.
    // Damage goes to the recovery of recoverFromDamage (set that up first); rows out of step are tied
    // again on the library's connection. It stops early when the store goes or replaces its file.
    void readEveryRowAside();
    // Removes, in short steps on the library's queue without waiting, the files of Blobs/ and
    // Thumbnails/ that no item or site-icon record names (left by a kill between a deletion and the
    // removal of its files): what the application does once it is up.
    void sweepContentFiles() { contentFileSweep_.start(); }
    // When the library check runs (checkWhenIdle): once nothing was copied, written or searched for
    // `idleSeconds`, when the last check that found the library sound is `everySeconds` old, or a read
    // of the library failed since; looked at every `pollMilliseconds`.
    struct CheckTiming {
        double idleSeconds = 5 * 60;
        double everySeconds = 24 * 3600;
        int pollMilliseconds = 30'000;
    };
    // From now on checks every page of the library on a thread of its own when it is due (LibraryCheck:
    // the user never waits for it), and remembers the time of a check that found it sound in the
    // library. Damage goes to the recovery of recoverFromDamage (set that up first), a page the disk
    // cannot read is told as such. Not on an interim library, nor during a repair. Main thread.
    void checkWhenIdle(const CheckTiming& timing);
    void checkWhenIdle() { checkWhenIdle(CheckTiming()); }
    // When the last check found the library sound, by the store's clock; none before the first.
    std::optional<double> lastCheckTime();
    // The first problem SQLite's quick integrity check finds in the database file's tables (see
    // IntegrityCheck); none when they are sound. Reads every page, on read-only connections of its own
    // (any thread, nothing waits for it): for diagnostics, not for launching. Throws the SQLiteError
    // of a check that could not be made (the file could not be opened or read): that is not damage.
    std::optional<QString> integrityProblem() const;
    // Rises after every write to the library: what was read after the count was taken still stands for
    // the library while the count is the same. Any thread, without waiting.
    quint64 writeCount() const { return db_.writeCount(); }

    // Collections and site-icon records. None throws.
    std::optional<Collection> createCollection(const QString& name);
    void add(const QStringList& itemIDs, const QString& collectionID);
    void remove(const QStringList& itemIDs, const QString& collectionID);
    std::vector<Collection> collections();
    QSet<QString> collectionIDs(const QString& itemID);
    void recordFavicon(const QString& host, const std::optional<QString>& path);
    QStringList hostsAwaitingFavicon(qint64 limit);
    std::map<QString, QString> favicons();

    // From now on, when SQLite answers that the database file is damaged (SQLITE_CORRUPT) and the disk
    // reads the whole file (a read error is not damage), the library is repaired (LibraryRecovery): a new
    // one is built beside it from every item the damaged file still holds, on a thread of its own while
    // this store goes on with the damaged one, then takes its place with the copies made meanwhile.
    // Observers get `Bulk`, then `done` is called with the outcome, on the main thread, also when the
    // repair failed (then the damaged file stays the library). Main thread.
    void recoverFromDamage(std::function<void(const LibraryRecovery::Outcome&)> done);
    // The user asks for a repair that was given up after too many tries (RecoveryJournal::kMostAttempts):
    // its tries are counted afresh in the repair's journal, and it begins now; its outcome goes to
    // recoverFromDamage's `done`. Main thread, after recoverFromDamage.
    void repairAgain();
    // From the moment damage is handed over until its repair has ended. Any thread.
    bool isRecovering() const;
    // The items the repair under way has kept so far; 0 when none runs. Any thread.
    qint64 recoveredSoFar() const;

    // When another program puts a file of its own where the library file was (a backup put back, a
    // sync tool), the store closes the file it has open before the next write and goes on with the new
    // one as it is: the two are never merged. `told` then hears the file's path, once, on the main
    // thread, after the observers got `Bulk`. Main thread.
    void tellWhenReplaced(std::function<void(const QString& file)> told);

    // The clock behind every "now" of the store, seconds since 1970; tests fix it.
    void setClock(std::function<double()> clock);
    double now() const;

private:
    friend struct ClipStoreInternals; // tests and benchmarks that look at the database itself
    friend class DamageRepair;        // the repair of a library found damaged while it is open
    friend class LibraryRecovery;     // the rows beside the items, in the library a repair builds
    friend class FullTextMerge;       // the merge of the full-text index after a deletion
    friend class ContentFileSweep;    // the sweep of the content files no row names

    ClipStore(const LibraryPaths& paths, const QString& databaseFile, bool interim);
    // The connection searches run on: the read-only one, else `db_`.
    Database& searchDatabase() { return searchDB_ ? *searchDB_ : db_; }
    // Deletes the items that `condition` (SQL over `items`, bound by `bindings`) picks, a few at a time
    // (ClipStoreHistory.cpp); answers how many it picked. Throws the first failure.
    qint64 deleteInSteps(const QString& condition, const Database::Bindings& bindings);
    // A clearing of the history that was cut short, as the library records it: whether it takes the
    // pinned items too, and the newest row it deletes.
    struct Clearing {
        bool includingPinned = false;
        qint64 mark = 0;
    };
    std::optional<Clearing> clearingUnderWay();
    // An item's bindings for kInsert: its row, then the rowid it must go above.
    Database::Bindings insertBindings(const ClipItem& item) const;
    // The steps of a clearing of the history, then the index merged and the file compacted.
    qint64 clearHistory(bool includingPinned, const QString& condition, const Database::Bindings& bindings);
    // After a deletion or clearing the user made (the prune of expired items is none): removes the
    // damaged files a repair set aside, which hold what was deleted.
    void removeDamagedCopiesAfter(qint64 deleted);
    // deleteItems, with or without each id noted for a repair under way (a clearing is noted whole).
    qint64 deleteItems(const QStringList& ids, std::chrono::steady_clock::duration* writing, bool noteEach);
    // Removes those content files (relative paths) that no item, site-icon record or lease refers to;
    // answers how many it removed.
    qint64 removeUnreferencedFiles(const QStringList& candidates);
    // The statement that reads which of `files` paths a row names.
    static QString referencesQuery(qsizetype files);
    void migrate();
    // Registers the ranking function on the connections and starts the checkpoints of the file the
    // store has open; answers whether it could register the function.
    bool installRanking();
    // From now until installRanking, the log is folded into the file only inside the commits, as
    // SQLite does by itself.
    void stopCheckpoints();
    // The rows of `insertAll`, without the announcements.
    void writeAll(const std::vector<ClipItem>& items);
    // Makes sure every item has exactly one full-text row, tied to it by rowid; rebuilds them if not.
    // Reads the whole library only where they can have parted (see ClipStoreSchema.cpp), or when asked.
    void tieFullTextRows(bool readingEveryRow = false);
    // The schema cookie under which the rows were last found or made tied; none when not recorded.
    std::optional<qint64> recordedFullTextTie();
    qint64 schemaCookie();
    // Both tables hold as many rows, and each full-text row has its item: reads every row, through
    // `connection`.
    static bool everyRowTied(Database& connection);
    // Ends the read of readEveryRowAside, if one is under way, and waits for its thread.
    void stopReadingAside();
    // Ends the library check under way, if any, and waits for it (checkWhenIdle goes on); the thread of
    // checkWhenIdle itself, for good.
    void stopCheckRun();
    void stopCheckingWhenIdle();
    struct IdleCheck;
    struct DamageWatch;
    // What is deleted while a repair runs stays deleted in the library it builds (DamageRepair): the
    // ids, and a clearing of the history (with the pinned items or not).
    void noteDeletedDuringRepair(const QStringList& ids);
    void noteClearedDuringRepair(const HistoryClearing& clearing);
    // And what is copied or changed (pinned, used, enriched) while it runs is in it as it is then:
    // noted under the write's lock, so that the swap's reads of what was noted see every such write.
    void noteChangedDuringRepair(const QString& id);
    // Closes the connections of a library file another program replaced and opens them on the file
    // that stands there now (see tellWhenReplaced). On the writer's thread, outside the queues.
    void followReplacedFile();
    void watchForReplacement(); // the opening's part
    struct ReplacedWatch;
    // Hands damage met on any connection to the main thread, once, when recoverFromDamage was set up.
    void handOverDamage(const std::weak_ptr<DamageWatch>& watch);
    // The newest item row and the newest full-text row are each other's.
    bool newestRowsTied();
    // Drops the record, inside the caller's transaction, for a write that leaves the rows apart.
    void forgetFullTextTie();
    // Records that the rows are tied under the current schema cookie, inside the caller's transaction.
    void recordFullTextTie();
    bool hasLibraryState(); // the table of the library's own records is there
    // Brings the full-text letters of rows indexed by an earlier build to the current form, a few rows
    // at a time on the library's queue, once per library (ClipStoreLettersRewrite.cpp).
    void rewriteLettersWhenDue();
    bool rewriteLettersStep(); // answers whether there are more rows to walk
    void noteLettersCurrent();  // every full-text row was just written in the current form
    void awaitLettersRewrite() { awaitSteps(rewritingLetters_); }
    // Writes the copy's row, and its content file, if it has one, unless `writtenFile` names that file
    // as the caller wrote it, under a lease it still holds; answers it as stored. Throws.
    ClipItem storeCopy(const PendingCopy& copy, const QString& writtenFile = {});
    // storeKeptAside, telling whenKeptCopyStored's hearer of each but `unheard` (the caller's own, its
    // content file `unheardFile` as storeCopy takes it) and setting `*failure` to why the library
    // refused one.
    qint64 storeKeptAside(const QString& unheard, const QString& unheardFile, QString* failure);
    // On the queue: storeKeptAside runs again kKeptAsideRetry from now, unless it is due already.
    void retryKeptAsideLater();
    // Runs `step` on the library's queue, and again after what was asked for meanwhile, until it answers
    // false or the store closes; `running` stays true until then.
    void inSteps(std::atomic<bool>& running, std::function<bool()> step);
    void awaitSteps(const std::atomic<bool>& running);
    // The values of an item's full-text row, in the order of kFullTextInsert.
    static Database::Bindings fullTextValues(const SQLValue& rowid, const ClipItem& item);
    static const QString kFullTextInsert;
    // Rewrites the row inside the caller's transaction; answers the stamped copy, or none when no row
    // has the id.
    std::optional<ClipItem> rewrite(const ClipItem& item);
    // The rowids of the best full-text rows for the search text, best first.
    std::vector<qint64> rankedRowids(Database& reader, const QString& match, const Filter& filter) const;
    // The items whose indexed title, text or address holds every piece of the query, newest first.
    std::vector<ClipItem> containing(const QStringList& pieces, const Filter& filter, const std::atomic<bool>* cancelled, bool* failed);
    // Sets `*failed` for a search's error, unless the search was cancelled.
    static void noteSearchFailure(const SQLiteError& error, const std::atomic<bool>* cancelled, bool* failed);

    const std::shared_ptr<const LibraryPaths> paths_;
    Database db_;
    const std::shared_ptr<BlobStore> blobs_;
    std::function<double()> clock_;
    bool rankingInstalled_ = false; // best_rows on the search connection; else plain bm25
    std::atomic<bool> closing_{false}; // stops the work left on the search connection (prepareSearch)
    HeapReserve searchHeap_;            // memory ready for the search connection's thread
    std::unique_ptr<Database> searchDB_;
    // Work on any thread that no cut back of the log may wait for (clearing the history): counted here,
    // not on a checkpointer, which a repair replaces meanwhile.
    std::atomic<int> withoutWaiting_{0};
    // None: SQLite checkpoints inside the commits. Set, reset and used only on the library's queue
    // (db_.locked): a repair replaces it on its own thread while other threads write.
    std::unique_ptr<Checkpointer> checkpointer_;
    // Shared with the deliveries on their way, which reach only observers still registered and only
    // while the store exists.
    struct Observers;
    std::shared_ptr<Observers> observers_;
    std::shared_ptr<DamageWatch> damage_; // set by recoverFromDamage
    std::atomic<bool> interim_{false};    // on an interim library while the damaged one is repaired
    std::shared_ptr<ReplacedWatch> replaced_;
    LibraryRecovery::Progress repairProgress_; // hears the steps of a repair (LibraryRecovery::open's)
    std::shared_ptr<IdleCheck> idleCheck_;   // checkWhenIdle
    std::atomic<quint64> searches_{0};       // searches asked for: the library is not idle
    std::thread asideReader_;                // readEveryRowAside
    std::atomic<bool> stopAsideRead_{false};
    FullTextMerge fullTextMerge_{*this};
    ContentFileSweep contentFileSweep_{*this};
    std::atomic<bool> rewritingLetters_{false}; // a step of the letters' rewrite is queued or running
    std::atomic<bool> storingKeptAside_{false}; // storeKeptAsideSoon's step is queued or running
    // New rows go above it: the newest row of the clearing under way or cut short, which deletes the
    // rows up to it. Only rises.
    std::atomic<qint64> rowidFloor_{0};
    // The copies the library could not take yet, and who hears of them once stored. Only on the queue.
    PendingCopies pending_;
    std::function<void(const ClipItem&)> keptCopyStored_;
    bool keptAsideRetryDue_ = false; // only on the queue
    std::atomic<qint64> keptAsideRetryMilliseconds_{std::chrono::milliseconds(kKeptAsideRetry).count()};
};
