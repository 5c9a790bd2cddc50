#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Model/ClipItem.h"
#include "Store/DatabaseSalvage.h"
#include "Store/SQLValue.h"
#include "Store/LibraryPaths.h"
#include "Store/RecoveryJournal.h"

class ClipStore;

// The repair of a library whose database file is damaged (SQLite answers SQLITE_CORRUPT, or the file's
// header is unreadable). A new library is built beside the damaged one, in the folder "Recovering" of
// the library folder, from every item the damaged file still holds; only once it is complete and on
// disk does it take the damaged file's place, and the damaged file is kept beside it under a dated
// name. The damaged file is never written or deleted. Each step is recorded in the library folder
// (RecoveryJournal), so a repair cut short (a kill, a crash, a logout, a full disk) is finished or
// begun again at the next opening, and the damaged file stays the library until then.
class LibraryRecovery {
public:
    struct Outcome {
        QString damagedFile;            // where the damaged database file is kept
        qint64 kept = 0;                // items in the new library
        qint64 expired = 0;             // of those copied, the ones the prune of expired history removed
        std::optional<QString> failure; // why no new library took its place: the damaged file still is it
        bool readError = false;         // the failure: the disk cannot read the file, which may be sound
        bool interim = false;           // the failure: copies go to an interim library until a repair
        bool givenUp = false;           // the failure: repairs failed or were cut short too often to try again
        bool damagedRemoved = false;    // the damaged file held what was deleted during the repair: removed
        bool operator==(const Outcome&) const = default;
    };

    // The steps a repair passes, in order; `items` counts those copied so far.
    enum class Step { started, copying, built, movedAside, swapped };
    using Progress = std::function<void(Step step, qint64 items)>;

    // Opens the library. First finishes or begins again a repair an earlier run left unfinished. When
    // the library's own file opens, takes in what an interim library (below) still holds and answers a
    // store on it; when the opening finds it damaged, answers a store on an interim library at once,
    // and the repair begins on a thread of its own when recoverFromDamage is called (`progress` hears
    // its steps there, and those of a repair of damage found later). `toTell` is the outcome of a
    // repair the user has not been told of yet, or of one given up after RecoveryJournal::kMostAttempts
    // tries (then none is begun again): tell them, then call `told`. Throws what opening throws
    // otherwise (an I/O error among them, which is never taken for damage, and a file that never was a
    // library).
    static std::shared_ptr<ClipStore> open(const LibraryPaths& paths, std::optional<Outcome>& toTell,
        const Progress& progress = {});
    // The user has been told of the last repair's outcome.
    static void told(const LibraryPaths& paths);

    // Where copies made while a library that could not be opened is repaired are kept until the
    // repaired library holds them: "fenwix-interim.sqlite" in the library folder. Removed only then.
    static QString interimFile(const LibraryPaths& paths);

    // The repair, in two halves, while a store goes on meanwhile (DamageRepair). `build` records the
    // start, builds the new library from the damaged file and syncs it; answers the items it holds.
    // Throws std::exception when it cannot: then what it built is gone and the failure recorded. Until
    // `swap` records it as complete, a start after a kill builds it again, from the damaged file with
    // what was copied into it meanwhile. `stopped` is asked at every page read: once it answers true
    // the build ends there, failed.
    static qint64 build(const LibraryPaths& paths, const QString& aside, const Progress& progress = {},
        const DatabaseSalvage::Stopped& stopped = {});
    // The rows beside the items: the collections, their members and the site-icon records, each row's
    // values in its table's order.
    struct Beside {
        using Values = std::vector<SQLValue>;
        std::vector<Values> collections; // id, name, created_at
        std::vector<Values> members;     // collection_id, item_id, added_at
        std::vector<Values> favicons;    // host, path, attempted_at
    };
    // What changed in the library while the new one was built.
    struct Meanwhile {
        std::vector<ClipItem> copied; // and changed: pinned, used, enriched; written as they are
        QStringList deleted; // ids
        std::vector<HistoryClearing> clearings;
        // The rows beside the items as the store has them now; `wholly`: they replace the salvaged
        // ones (read from the damaged library itself), else they are added to them (an interim one's).
        std::optional<Beside> beside;
        bool wholly = false;
    };
    // Brings the library `build` made up to date, and syncs it: what was deleted meanwhile goes, then
    // those copies it does not hold (by id) are added. Answers how many items it holds then, and adds to
    // `expired` those the prune of expired history removed. Throws std::exception like `build`.
    static qint64 addToBuilt(const LibraryPaths& paths, const Meanwhile& meanwhile, qint64* expired = nullptr);
    // Records the new library as complete with `kept` items, then moves the damaged file (and its log)
    // aside and the new one into its place; a move cut short is finished at the next opening. Throws
    // std::runtime_error when a move fails: then the damaged file is the library again.
    static void swap(const LibraryPaths& paths, qint64 kept, qint64 expired, const Progress& progress = {});
    // The moves of `swap`, for a swap recorded as begun.
    static void finishSwap(const LibraryPaths& paths, const Progress& progress = {});
    // Records a failure of the repair under way: the damaged file stays the library.
    static void fail(const LibraryPaths& paths, const QString& why);
    // The repair under way was stopped because Tavrix quits: it does not count as a try.
    static void uncount(const LibraryPaths& paths);
    // Removes the interim library, once what it holds is in the library.
    static void removeInterim(const LibraryPaths& paths);

    // The damaged files repairs set aside in the library folder, and the bytes each takes with its log.
    struct DamagedCopy {
        QString file;
        qint64 bytes = 0;
        bool operator==(const DamagedCopy&) const = default;
    };
    static std::vector<DamagedCopy> damagedCopies(const LibraryPaths& paths);
    // Removes them with their logs: they hold what the user deletes later, readable. Answers how many.
    static int removeDamagedCopies(const LibraryPaths& paths);

    // "fenwix-damaged-2026-12-16-213512.sqlite" in the library folder; a number is added when that name
    // is taken.
    static QString asideName(const LibraryPaths& paths, const QDateTime& now);
    // The folder the new library is built in.
    static QString buildFolder(const LibraryPaths& paths);

    // Moves the database file and its companions to `aside`; on a failure puts back what was moved and
    // throws.
    static void moveAside(const QString& databaseFile, const QString& aside);
    // The items whose rows the damaged file still holds, read by the item table's columns, handed over
    // in batches as the pages are read (an id seen twice: the later copy, by updatedAt, is kept by the
    // insert). Memory stays bounded whatever the file's size. Once `stopped` answers true, no more is
    // read or handed over.
    static void salvage(const QString& damagedFile, const QStringList& columns,
        const std::function<void(std::vector<ClipItem>&& batch)>& take, Beside* beside = nullptr,
        const DatabaseSalvage::Stopped& stopped = {});
    // The rows beside the items that `store` holds; throws SQLiteError.
    static Beside besideRows(ClipStore& store);
    // All of them at once, one per id.
    static std::vector<ClipItem> salvagedItems(const QString& damagedFile, const QStringList& columns);

private:
    // Writes them into `store`, those of a member only where its collection and item are there;
    // `wholly`: in place of those it holds.
    static void writeBeside(ClipStore& store, const Beside& beside, bool wholly);
};
