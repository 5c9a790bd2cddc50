/*
 * Saves a repair's progress as one JSON object and reads it back at a later start. `write`
 * replaces the file whole, `read` accepts it only if it names a known stage and a damaged file,
 * and `update` joins the two under a lock for changes that build on what is already recorded.
 * `write` and `remove` called directly do not take that lock.
 */
#include "Store/RecoveryJournal.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <unistd.h>

namespace {

// Indexed by Stage's numeric value when writing and searched when reading, so the order must match
// the enum's; a new stage also needs the loop bound in `read` raised.
const char* const kStages[] = {"building", "built", "done", "failed"};

// A rename is on disk only once the folder that holds it is synced.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString RecoveryJournal::path(const LibraryPaths& paths)
{
    return paths.root + QStringLiteral("/recovery.json");
}

std::optional<RecoveryJournal> RecoveryJournal::read(const LibraryPaths& paths)
{
    QFile file(path(paths));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    RecoveryJournal journal;
    const QString stage = object.value(QStringLiteral("stage")).toString();
    int found = -1;
    for (int i = 0; i < 4; ++i)
        if (stage == QLatin1String(kStages[i]))
            found = i;
    journal.damagedFile = object.value(QStringLiteral("damagedFile")).toString();
    // Content that is not a JSON object ends here too, since it parses to an empty object.
    if (found < 0 || journal.damagedFile.isEmpty())
        return std::nullopt;
    journal.stage = Stage(found);
    // From here on a missing key leaves zero, false or an empty list instead of rejecting the
    // journal.
    journal.kept = object.value(QStringLiteral("kept")).toInteger();
    journal.expired = object.value(QStringLiteral("expired")).toInteger();
    journal.failure = object.value(QStringLiteral("failure")).toString();
    journal.told = object.value(QStringLiteral("told")).toBool();
    journal.attempts = object.value(QStringLiteral("attempts")).toInt();
    for (const QJsonValue id : object.value(QStringLiteral("deleted")).toArray())
        journal.deleted << id.toString();
    for (const QJsonValue clearing : object.value(QStringLiteral("clearings")).toArray())
        journal.clearings.push_back({clearing.toObject().value(QStringLiteral("includingPinned")).toBool(),
            clearing.toObject().value(QStringLiteral("copiedBefore")).toDouble(),
            clearing.toObject().value(QStringLiteral("expiry")).toBool()});
    return journal;
}

void RecoveryJournal::write(const LibraryPaths& paths) const
{
    QJsonObject object;
    object.insert(QStringLiteral("stage"), QLatin1String(kStages[int(stage)]));
    object.insert(QStringLiteral("damagedFile"), damagedFile);
    object.insert(QStringLiteral("kept"), kept);
    object.insert(QStringLiteral("expired"), expired);
    object.insert(QStringLiteral("failure"), failure);
    object.insert(QStringLiteral("told"), told);
    object.insert(QStringLiteral("attempts"), attempts);
    object.insert(QStringLiteral("deleted"), QJsonArray::fromStringList(deleted));
    QJsonArray cleared;
    for (const HistoryClearing& clearing : clearings)
        cleared.append(QJsonObject{{QStringLiteral("includingPinned"), clearing.includingPinned},
            {QStringLiteral("copiedBefore"), clearing.copiedBefore}, {QStringLiteral("expiry"), clearing.expiry}});
    object.insert(QStringLiteral("clearings"), cleared);
    // QSaveFile fills a temporary file and renames it on commit, so a failure at any of the three
    // steps leaves the previous journal in place.
    QSaveFile file(path(paths));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
        throw std::runtime_error(QStringLiteral("could not record the repair's progress in %1: %2")
                                     .arg(path(paths), file.errorString()).toStdString());
    syncFolder(paths.root);
}

void RecoveryJournal::update(const LibraryPaths& paths, const std::function<bool(RecoveryJournal&)>& change)
{
    // Held from the read through the write: otherwise two deletions recorded at once could start
    // from the same list, and the later write would drop the other's id. `change` must not call
    // `update` itself, as this mutex is not recursive.
    static std::mutex changing;
    std::lock_guard guard(changing);
    // A fresh journal has no `damagedFile`, and `read` takes such a file for none, so `change` has
    // to set it for the record to count.
    RecoveryJournal journal = read(paths).value_or(RecoveryJournal{});
    if (change(journal))
        journal.write(paths);
}

void RecoveryJournal::remove(const LibraryPaths& paths)
{
    QFile::remove(path(paths));
    syncFolder(paths.root);
}

bool userDeleted(const QStringList& deleted, const std::vector<HistoryClearing>& clearings)
{
    // A lone clearing with `expiry` true answers false; one id in `deleted`, or one clearing with
    // `expiry` false, makes it true.
    return !deleted.isEmpty()
        || std::any_of(clearings.begin(), clearings.end(), [](const HistoryClearing& clearing) { return !clearing.expiry; });
}
