#include "Store/LibraryRecovery.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Store/ClipStore.h"
#include "Store/DatabaseSalvage.h"
#include "Util/Log.h"

namespace {

// The files SQLite keeps beside a database in WAL mode; they belong to it and move with it.
const char* const kCompanions[] = {"-wal", "-shm"};

bool moveFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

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
            // A log left behind would be replayed into the fresh library of the same name.
            const QString cause = QString::fromLocal8Bit(std::strerror(errno));
            for (const QString& back : moved)
                moveFile(aside + back, database + back);
            throw std::runtime_error(QStringLiteral("could not move %1 aside: %2").arg(from, cause).toStdString());
        }
        moved << QLatin1String(suffix);
    }
}

std::vector<ClipItem> LibraryRecovery::salvagedItems(const QString& damagedFile, const QStringList& columns)
{
    if (columns.isEmpty())
        return {};
    const std::vector<DatabaseSalvage::Record> records = DatabaseSalvage::records(damagedFile, int(columns.size()));
    const auto names = Row::columns(columns);
    const qsizetype kindPlace = columns.indexOf(QStringLiteral("kind"));
    const qsizetype idPlace = columns.indexOf(QStringLiteral("id"));
    std::vector<ClipItem> items;
    QHash<QString, size_t> placeOfID;
    for (const DatabaseSalvage::Record& record : records) {
        // Any other table of as many columns, or a cell that only looks like a record, has no kind.
        const auto id = record[size_t(idPlace)].textValue();
        const auto kind = record[size_t(kindPlace)].textValue();
        if (!id || id->isEmpty() || !kind || !ItemKinds::fromText(*kind))
            continue;
        ClipItem item = ClipStore::decode(Row(names, record));
        if (const auto seen = placeOfID.constFind(item.id); seen != placeOfID.constEnd()) {
            if (items[*seen].updatedAt < item.updatedAt)
                items[*seen] = std::move(item);
            continue;
        }
        placeOfID.insert(item.id, items.size());
        items.push_back(std::move(item));
    }
    return items;
}

QString LibraryRecovery::asideName(const LibraryPaths& paths, const QDateTime& now)
{
    const QString stem = paths.root + QStringLiteral("/fenwix-damaged-") + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString name = stem + QStringLiteral(".sqlite");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal")); ++n)
        name = stem + QStringLiteral("-%1.sqlite").arg(n);
    return name;
}

LibraryRecovery::Outcome LibraryRecovery::replace(const LibraryPaths& paths, const QDateTime& now)
{
    Outcome outcome;
    outcome.damagedFile = asideName(paths, now);
    moveAside(paths.databaseFile(), outcome.damagedFile);
    ClipStore fresh(paths);
    const std::vector<ClipItem> items = salvagedItems(outcome.damagedFile, fresh.itemColumns());
    fresh.insertAll(items);
    outcome.kept = qint64(items.size());
    Log::warning(Log::store(), "the library was damaged: moved it to %s and kept %lld items in a new one",
        qUtf8Printable(outcome.damagedFile), static_cast<long long>(outcome.kept));
    return outcome;
}

std::shared_ptr<ClipStore> LibraryRecovery::open(const LibraryPaths& paths, std::optional<Outcome>& recovered)
{
    try {
        // Only damage that the opening meets is found here: the pages it does not read are read after
        // the launch (ClipStore::readEveryRowAside).
        return std::make_shared<ClipStore>(paths);
    } catch (const SQLiteError& error) {
        if (!error.isCorrupt())
            throw;
        Log::error(Log::store(), "the library is damaged: %s", error.what());
    }
    recovered = replace(paths);
    return std::make_shared<ClipStore>(paths);
}
