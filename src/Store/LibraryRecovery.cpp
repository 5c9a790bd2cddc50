#include "Store/LibraryRecovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <iterator>
#include <utility>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdexcept>
#include <unistd.h>

#include "Store/ClipStore.h"
#include "Store/DatabaseSalvage.h"
#include "Store/ReadError.h"
#include "Store/RecoveryJournal.h"
#include "Util/Log.h"

namespace {

// The files SQLite keeps beside a database in WAL mode; they belong to it and move with it.
const char* const kCompanions[] = {"-wal", "-shm"};
// Items copied into the new library per transaction: each batch is one commit, of at most so many
// items and about so many bytes of text, so that a batch of large items is written in moments too.
constexpr size_t kBatch = 500;
constexpr qint64 kBatchBytes = 8 << 20;

bool moveFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void sync(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return;
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        throw std::runtime_error(QStringLiteral("could not write %1 to disk: %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

void report(const LibraryRecovery::Progress& progress, LibraryRecovery::Step step, qint64 items)
{
    if (progress)
        progress(step, items);
}

LibraryPaths buildPaths(const LibraryPaths& paths)
{
    return LibraryPaths{LibraryRecovery::buildFolder(paths)};
}

LibraryRecovery::Outcome outcomeOf(const LibraryPaths& paths, const RecoveryJournal& journal)
{
    LibraryRecovery::Outcome outcome;
    outcome.damagedFile = journal.damagedFile;
    outcome.kept = journal.kept;
    outcome.expired = journal.expired;
    if (journal.givenUp()) {
        outcome.damagedFile = paths.databaseFile(); // still the library, as the damage left it
        // A try with no failure recorded never ended: Tavrix was killed or crashed while it ran.
        outcome.failure = journal.failure.isEmpty()
            ? QStringLiteral("the repair was begun %1 times and cut short each time (Tavrix ended while it ran), "
                             "so it is not begun again by itself").arg(journal.attempts)
            : QStringLiteral("the repair was tried %1 times and not done, the last time because: %2").arg(journal.attempts).arg(journal.failure);
        outcome.givenUp = true;
    } else if (journal.stage == RecoveryJournal::Stage::failed) {
        outcome.failure = journal.failure;
    }
    return outcome;
}

// Whether the file that failed is damaged or only could not be read (the disk is at fault): an I/O
// error shows only as damage where SQLite's full-text tables report a failed read as a malformed one.
void throwIfUnreadable(const LibraryPaths& paths, const SQLiteError& error)
{
    if (const std::optional<ReadError> unreadable = ReadError::find(paths.databaseFile()))
        throw SQLiteError::Open(QStringLiteral("could not read the library: %1").arg(unreadable->description()), SQLITE_IOERR);
    Log::error(Log::store(), "the library is damaged: %s", error.what());
}

// Whether the salvage finds at least one item in the file; stops at the first.
bool holdsItems(const QString& file)
{
    struct Found {};
    try {
        // The item table's columns as this build makes them: a header cannot be asked for them.
        const QStringList columns = QStringLiteral(
            "id kind created_at updated_at last_accessed_at title text ocr_text source_app source_bundle_id source_url "
            "source_domain source_title blob_path thumb_path file_name uti byte_size is_saved content_hash enrichment "
            "metadata_json").split(QLatin1Char(' '));
        LibraryRecovery::salvage(file, columns, [](std::vector<ClipItem>&&) { throw Found{}; });
    } catch (const Found&) {
        return true;
    }
    return false;
}

// What an interim library holds that the library does not: a run cut short after the repaired library
// took its place, or before (then the repair that followed took it in). Only then is it removed.
void takeInInterim(const LibraryPaths& paths, ClipStore& store)
{
    const QString interim = LibraryRecovery::interimFile(paths);
    if (!QFileInfo::exists(interim))
        return;
    try {
        std::vector<ClipItem> missing;
        {
            Database reader(interim); // writable: it folds in a log that a kill left
            for (const Row& row : reader.query(QStringLiteral("SELECT * FROM items")))
                if (ClipItem item = ClipStore::decode(row); !store.item(item.id))
                    missing.push_back(std::move(item));
        }
        store.insertAll(missing);
        Log::info(Log::store(), "took in %lld items copied while the library was repaired", static_cast<long long>(missing.size()));
    } catch (const SQLiteError& e) {
        // Kept, never removed unread: the next opening tries again.
        Log::error(Log::store(), "could not take in the interim library %s: %s", qUtf8Printable(interim), e.what());
        return;
    }
    LibraryRecovery::removeInterim(paths);
}

} // namespace

QString LibraryRecovery::buildFolder(const LibraryPaths& paths)
{
    return paths.root + QStringLiteral("/Recovering");
}

void LibraryRecovery::moveAside(const QString& database, const QString& aside)
{
    if (!moveFile(database, aside))
        throw std::runtime_error(QStringLiteral("could not move the damaged library file %1 aside: %2")
                                     .arg(database, QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
    QStringList moved{QString()};
    for (const char* suffix : kCompanions) {
        const QString from = database + QLatin1String(suffix);
        if (!QFileInfo::exists(from))
            continue;
        if (!moveFile(from, aside + QLatin1String(suffix))) {
            // A log left behind would be replayed into the new library of the same name.
            const QString cause = QString::fromLocal8Bit(std::strerror(errno));
            for (const QString& back : moved)
                moveFile(aside + back, database + back);
            throw std::runtime_error(QStringLiteral("could not move %1 aside: %2").arg(from, cause).toStdString());
        }
        moved << QLatin1String(suffix);
    }
}

namespace {

bool isID(const SQLValue& value)
{
    const std::optional<QString> text = value.textValue();
    return text && text->size() == 36 && !QUuid::fromString(*text).isNull();
}

bool isTime(const SQLValue& value)
{
    return value.intValue() || value.doubleValue(); // a whole number of seconds is stored as an integer
}

// Sorts a record of three values into the table it can belong to: a collection (an id, a name, a
// time), a member (two ids, a time) or a site-icon record (a host, a path or none, a time). Other
// tables of three values hold no time there (sqlite_stat1) or are not tables of rows (the full-text
// index's own, stored without rowids).
void sortBeside(DatabaseSalvage::Record&& record, LibraryRecovery::Beside& beside)
{
    if (!record[0].textValue() || record[0].textValue()->isEmpty() || !isTime(record[2]))
        return;
    if (isID(record[0]) && isID(record[1]))
        beside.members.push_back(std::move(record));
    else if (isID(record[0]) && record[1].textValue())
        beside.collections.push_back(std::move(record));
    else if (!isID(record[0]) && (record[1].isNull() || record[1].textValue()))
        beside.favicons.push_back(std::move(record));
}

} // namespace

void LibraryRecovery::salvage(const QString& damagedFile, const QStringList& columns,
    const std::function<void(std::vector<ClipItem>&& batch)>& take, Beside* beside, const DatabaseSalvage::Stopped& stopped)
{
    if (columns.isEmpty())
        return;
    const auto names = Row::columns(columns);
    const qsizetype kindPlace = columns.indexOf(QStringLiteral("kind"));
    const qsizetype idPlace = columns.indexOf(QStringLiteral("id"));
    // The ids only, not the items: a few megabytes at 100,000 items. The first copy of a row found is
    // kept; the log's newer pages have already replaced the file's.
    QSet<QString> seen;
    std::vector<ClipItem> batch;
    qint64 batchBytes = 0;
    const int fewest = beside ? 3 : int(columns.size());
    const bool whole = DatabaseSalvage::records(damagedFile, fewest, int(columns.size()), [&](DatabaseSalvage::Record&& record) {
        if (record.size() == 3 && beside) {
            sortBeside(std::move(record), *beside);
            return;
        }
        if (record.size() != size_t(columns.size()))
            return;
        // Any other table of as many columns, or a cell that only looks like a record, has no kind.
        const auto id = record[size_t(idPlace)].textValue();
        const auto kind = record[size_t(kindPlace)].textValue();
        if (!id || id->isEmpty() || !kind || !ItemKinds::fromText(*kind) || seen.contains(*id))
            return;
        seen.insert(*id);
        batch.push_back(ClipStore::decode(Row(names, std::move(record))));
        const ClipItem& item = batch.back();
        batchBytes += (item.text ? item.text->size() : 0) + (item.ocrText ? item.ocrText->size() : 0);
        if (batch.size() >= kBatch || batchBytes >= kBatchBytes) {
            batchBytes = 0;
            take(std::exchange(batch, {}));
        }
    }, stopped);
    if (whole && !batch.empty())
        take(std::move(batch));
}

std::vector<ClipItem> LibraryRecovery::salvagedItems(const QString& damagedFile, const QStringList& columns)
{
    std::vector<ClipItem> items;
    salvage(damagedFile, columns, [&](std::vector<ClipItem>&& batch) {
        std::move(batch.begin(), batch.end(), std::back_inserter(items));
    });
    return items;
}

std::vector<LibraryRecovery::DamagedCopy> LibraryRecovery::damagedCopies(const LibraryPaths& paths)
{
    std::vector<DamagedCopy> copies;
    const QDir folder(paths.root);
    for (const QString& name : folder.entryList({QStringLiteral("fenwix-damaged-*.sqlite")}, QDir::Files, QDir::Name)) {
        DamagedCopy copy{folder.filePath(name)};
        for (const QString& file : {copy.file, copy.file + QStringLiteral("-wal"), copy.file + QStringLiteral("-shm")})
            copy.bytes += QFileInfo(file).size();
        copies.push_back(copy);
    }
    return copies;
}

int LibraryRecovery::removeDamagedCopies(const LibraryPaths& paths)
{
    int removed = 0;
    for (const DamagedCopy& copy : damagedCopies(paths)) {
        for (const char* suffix : kCompanions)
            QFile::remove(copy.file + QLatin1String(suffix));
        if (QFile::remove(copy.file)) {
            ++removed;
            Log::info(Log::store(), "removed the damaged library file %s", qUtf8Printable(copy.file));
        }
    }
    return removed;
}

QString LibraryRecovery::asideName(const LibraryPaths& paths, const QDateTime& now)
{
    const QString stem = paths.root + QStringLiteral("/fenwix-damaged-") + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = stem + QStringLiteral(".sqlite");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal")); ++n)
        name = stem + QStringLiteral("-%1.sqlite").arg(n);
    return name;
}

qint64 LibraryRecovery::build(const LibraryPaths& paths, const QString& aside, const Progress& progress,
    const DatabaseSalvage::Stopped& stopped)
{
    RecoveryJournal::update(paths, [&](RecoveryJournal& journal) {
        // A repair cut short (a crash, a kill) or failed counts towards the tries of the same damage,
        // and what was deleted while it ran is still deleted from what this one builds.
        const bool again = !journal.damagedFile.isEmpty()
            && (journal.stage == RecoveryJournal::Stage::building || journal.stage == RecoveryJournal::Stage::failed);
        RecoveryJournal fresh;
        fresh.damagedFile = aside;
        fresh.attempts = (again ? journal.attempts : 0) + 1;
        if (again) {
            fresh.deleted = journal.deleted;
            fresh.clearings = journal.clearings;
        }
        journal = fresh;
        return true;
    });
    report(progress, Step::started, 0);
    const LibraryPaths target = buildPaths(paths);
    QDir(target.root).removeRecursively(); // what an earlier attempt left half built
    qint64 kept = 0;
    try {
        {
            ClipStore fresh(target);
            // Read straight from the damaged file, which stays where it is, unwritten.
            Beside beside;
            salvage(paths.databaseFile(), fresh.itemColumns(), [&](std::vector<ClipItem>&& batch) {
                fresh.insertAll(batch);
                kept += qint64(batch.size());
                report(progress, Step::copying, kept);
            }, &beside, stopped);
            if (stopped && stopped())
                throw std::runtime_error("Tavrix quit before the repair was done");
            writeBeside(fresh, beside, false);
        } // closing folds its log into the file
        sync(target.databaseFile(), O_RDONLY);
        sync(target.root, O_RDONLY | O_DIRECTORY);
    } catch (const std::exception& e) {
        QDir(target.root).removeRecursively(); // gives back the room a full disk needs
        fail(paths, QString::fromUtf8(e.what()));
        throw;
    }
    return kept;
}

qint64 LibraryRecovery::addToBuilt(const LibraryPaths& paths, const Meanwhile& meanwhile, qint64* expired)
{
    const LibraryPaths target = buildPaths(paths);
    qint64 held = 0;
    try {
        {
            ClipStore built(target);
            // The copies, and the items changed meanwhile (a pin, a paste, an enrichment), as they were
            // read; then what was deleted, which a row read before its deletion never outlives: a
            // password copied by mistake and deleted, or a history cleared, never comes back.
            built.putAll(meanwhile.copied);
            for (const HistoryClearing& clearing : meanwhile.clearings) {
                const qint64 removed = built.deleteHistory(clearing.includingPinned, clearing.copiedBefore);
                if (clearing.expiry && expired)
                    *expired += removed;
            }
            built.deleteItems(meanwhile.deleted);
            if (meanwhile.beside)
                writeBeside(built, *meanwhile.beside, meanwhile.wholly);
            held = built.count();
        }
        sync(target.databaseFile(), O_RDONLY);
        sync(target.root, O_RDONLY | O_DIRECTORY);
    } catch (const std::exception& e) {
        QDir(target.root).removeRecursively();
        fail(paths, QString::fromUtf8(e.what()));
        throw;
    }
    return held;
}

void LibraryRecovery::swap(const LibraryPaths& paths, qint64 kept, qint64 expired, const Progress& progress)
{
    RecoveryJournal::update(paths, [&](RecoveryJournal& journal) {
        journal.stage = RecoveryJournal::Stage::built;
        journal.kept = kept;
        journal.expired = expired;
        return true;
    });
    report(progress, Step::built, kept);
    finishSwap(paths, progress);
}

LibraryRecovery::Beside LibraryRecovery::besideRows(ClipStore& store)
{
    Beside beside;
    const auto read = [&](const QStringList& columns, const char* table, std::vector<Beside::Values>& into) {
        for (const Row& row : store.db_.query(QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), QLatin1String(table)))) {
            Beside::Values values;
            for (const QString& column : columns)
                values.push_back(row.value(column));
            into.push_back(std::move(values));
        }
    };
    read({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("created_at")}, "collections", beside.collections);
    read({QStringLiteral("collection_id"), QStringLiteral("item_id"), QStringLiteral("added_at")}, "collection_items", beside.members);
    read({QStringLiteral("host"), QStringLiteral("path"), QStringLiteral("attempted_at")}, "favicons", beside.favicons);
    return beside;
}

void LibraryRecovery::writeBeside(ClipStore& store, const Beside& beside, bool wholly)
{
    Database& db = store.db_;
    db.write([&] {
        if (wholly) {
            db.execute(QStringLiteral("DELETE FROM collection_items; DELETE FROM collections; DELETE FROM favicons;"));
        }
        for (const Beside::Values& row : beside.collections)
            db.run(QStringLiteral("INSERT OR IGNORE INTO collections (id, name, created_at) VALUES (?1, ?2, ?3)"), row);
        for (const Beside::Values& row : beside.members)
            db.run(QStringLiteral("INSERT OR IGNORE INTO collection_items (collection_id, item_id, added_at) SELECT ?1, ?2, ?3 "
                                  "WHERE EXISTS (SELECT 1 FROM collections WHERE id = ?1) AND EXISTS (SELECT 1 FROM items WHERE id = ?2)"),
                row);
        for (const Beside::Values& row : beside.favicons)
            db.run(QStringLiteral("INSERT OR IGNORE INTO favicons (host, path, attempted_at) VALUES (?1, ?2, ?3)"), row);
    });
}

void LibraryRecovery::finishSwap(const LibraryPaths& paths, const Progress& progress)
{
    std::optional<RecoveryJournal> journal = RecoveryJournal::read(paths);
    if (!journal || journal->stage != RecoveryJournal::Stage::built)
        throw std::runtime_error("no new library is ready to take the damaged one's place");
    const QString built = buildPaths(paths).databaseFile();
    // Each step looks at what is there, so a swap cut short anywhere is finished by running it again.
    if (QFileInfo::exists(paths.databaseFile()) && !QFileInfo::exists(journal->damagedFile))
        moveAside(paths.databaseFile(), journal->damagedFile);
    report(progress, Step::movedAside, journal->kept);
    if (QFileInfo::exists(built)) {
        // A move aside cut short between the file and its log: the log goes after it, never away.
        for (const char* suffix : kCompanions) {
            const QString left = paths.databaseFile() + QLatin1String(suffix);
            if (QFileInfo::exists(left) && !QFileInfo::exists(journal->damagedFile + QLatin1String(suffix)))
                moveFile(left, journal->damagedFile + QLatin1String(suffix));
            QFile::remove(left);
        }
        if (!moveFile(built, paths.databaseFile())) {
            const QString cause = QString::fromLocal8Bit(std::strerror(errno));
            if (!QFileInfo::exists(paths.databaseFile()))
                moveAside(journal->damagedFile, paths.databaseFile()); // the damaged file stays the library
            throw std::runtime_error(QStringLiteral("could not move the new library into place: %1").arg(cause).toStdString());
        }
    }
    sync(paths.root, O_RDONLY | O_DIRECTORY);
    // The folder the new library was built in is removed by the caller, outside the store's lock: its
    // removal takes tens of milliseconds, and a folder left by a kill is removed at the next opening.
    journal->stage = RecoveryJournal::Stage::done;
    journal->write(paths);
    report(progress, Step::swapped, journal->kept);
    Log::warning(Log::store(), "the library was damaged: kept %lld items in a new one; the damaged file is %s",
        static_cast<long long>(journal->kept), qUtf8Printable(journal->damagedFile));
}

void LibraryRecovery::fail(const LibraryPaths& paths, const QString& why)
{
    Log::error(Log::store(), "could not repair the damaged library: %s", qUtf8Printable(why));
    try {
        RecoveryJournal::update(paths, [&](RecoveryJournal& journal) {
            journal.stage = RecoveryJournal::Stage::failed;
            journal.failure = why;
            journal.told = false;
            if (journal.damagedFile.isEmpty())
                journal.damagedFile = paths.databaseFile();
            return true;
        });
    } catch (const std::exception& e) {
        // A disk too full for this: the next start meets the damage again and repairs it then.
        Log::error(Log::store(), "%s", e.what());
    }
}

void LibraryRecovery::uncount(const LibraryPaths& paths)
{
    try {
        RecoveryJournal::update(paths, [](RecoveryJournal& journal) {
            const bool counted = !journal.damagedFile.isEmpty() && journal.attempts > 0
                && (journal.stage == RecoveryJournal::Stage::building || journal.stage == RecoveryJournal::Stage::failed);
            journal.attempts -= counted;
            return counted;
        });
    } catch (const std::exception& e) {
        Log::error(Log::store(), "%s", e.what());
    }
}

QString LibraryRecovery::interimFile(const LibraryPaths& paths)
{
    return paths.root + QStringLiteral("/fenwix-interim.sqlite");
}

void LibraryRecovery::removeInterim(const LibraryPaths& paths)
{
    const QString interim = interimFile(paths);
    for (const QString& file : {interim + QStringLiteral("-wal"), interim + QStringLiteral("-shm"), interim})
        QFile::remove(file);
}

void LibraryRecovery::told(const LibraryPaths& paths)
{
    std::optional<RecoveryJournal> journal = RecoveryJournal::read(paths);
    if (!journal)
        return;
    if (journal->stage == RecoveryJournal::Stage::done) {
        RecoveryJournal::remove(paths);
        return;
    }
    journal->told = true;
    try {
        journal->write(paths);
    } catch (const std::exception& e) {
        Log::error(Log::store(), "%s", e.what());
    }
}

std::shared_ptr<ClipStore> LibraryRecovery::open(const LibraryPaths& paths, std::optional<Outcome>& toTell, const Progress& progress)
{
    // What an earlier run left: a new library ready to swap in (put in place now, which is quick), an
    // outcome not yet told, or a repair cut short or failed. The last leaves the damaged file as the
    // library, and its damage is met again as it was met before: at this opening, or beside the
    // launch (ClipStore::readEveryRowAside), which repairs it without holding up the launch.
    if (const std::optional<RecoveryJournal> journal = RecoveryJournal::read(paths)) {
        bool removedDamaged = false;
        switch (journal->stage) {
        case RecoveryJournal::Stage::built:
            try {
                finishSwap(paths, progress);
                QDir(buildFolder(paths)).removeRecursively();
                // What was deleted during the repair is gone from the new library, which took it in
                // before it was recorded complete; the damaged file still holds it.
                if (userDeleted(journal->deleted, journal->clearings))
                    removedDamaged = removeDamagedCopies(paths) > 0;
            } catch (const std::exception& e) {
                fail(paths, QString::fromUtf8(e.what()));
            }
            toTell = outcomeOf(paths, RecoveryJournal::read(paths).value_or(*journal));
            toTell->damagedRemoved = removedDamaged;
            break;
        case RecoveryJournal::Stage::building:
        case RecoveryJournal::Stage::failed:
            QDir(buildFolder(paths)).removeRecursively(); // half built
            if (journal->givenUp() && !journal->told)
                toTell = outcomeOf(paths, *journal);
            break;
        case RecoveryJournal::Stage::done:
            QDir(buildFolder(paths)).removeRecursively(); // left by a kill right after the swap
            if (!journal->told)
                toTell = outcomeOf(paths, *journal);
            break;
        }
    }
    std::shared_ptr<ClipStore> store;
    try {
        // Only damage that the opening meets is found here: the pages it does not read are read after
        // the launch (ClipStore::readEveryRowAside).
        store = std::make_shared<ClipStore>(paths);
    } catch (const SQLiteError& error) {
        if (!error.isCorrupt())
            throw;
        throwIfUnreadable(paths, error);
        // "Not a database": a library whose header is damaged, or a file that never was a library,
        // which is left as it is.
        if ((error.code() & 0xff) == SQLITE_NOTADB && !holdsItems(paths.databaseFile()))
            throw;
        // Tavrix starts at once on an interim library; the repair runs beside it (DamageRepair).
        return std::make_shared<ClipStore>(paths, interimFile(paths), progress);
    }
    store->repairProgress_ = progress; // of a repair of damage found later
    // While a repair is still due the damaged file is the library, and is never written.
    const std::optional<RecoveryJournal> pending = RecoveryJournal::read(paths);
    if (!pending || pending->stage == RecoveryJournal::Stage::done)
        takeInInterim(paths, *store);
    return store;
}
