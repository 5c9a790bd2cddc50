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
