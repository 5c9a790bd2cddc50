#include "Store/LibraryCheck.h"

#include <sqlite3.h>

#include "Store/Database.h"
#include "Store/IntegrityCheck.h"
#include "Store/LockYield.h"
#include "Util/Log.h"

namespace LibraryCheck {

namespace {

// What FTS5's integrity check of the search index finds wrong; none when it passes. Throws the
// SQLiteError of a check that could not be made (stopped, busy, unreadable).
std::optional<QString> searchIndexProblem(const QString& databaseFile, std::atomic<bool>& stop)
{
    Database checker(databaseFile);
    // It never waits for the library's writer: a busy file is checked again later.
    checker.locked([&] { sqlite3_busy_timeout(checker.rawHandle(), 0); });
    checker.execute(QStringLiteral("PRAGMA cache_size=-1024;"));
    const LockYield::Holder holder(stop);
    try {
        checker.read([&] { checker.runUncounted(QStringLiteral("INSERT INTO items_fts(items_fts) VALUES('integrity-check')")); }, &stop);
    } catch (const SQLiteError& e) {
        if (!e.isCorrupt() || stop)
            throw;
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

} // namespace

Finding run(const QString& databaseFile, std::atomic<bool>& stop)
{
    Finding finding;
    std::optional<QString> problem;
    try {
        problem = IntegrityCheck::firstProblem(databaseFile, 1, &stop);
        if (!problem && !stop)
            problem = searchIndexProblem(databaseFile, stop);
    } catch (const SQLiteError& e) {
        if (!stop && e.isIOError() && (finding.readError = ReadError::find(databaseFile)))
            finding.kind = Finding::Kind::unreadable;
        else
            Log::info(Log::store(), "the library check is made again later: %s", e.what());
        return finding;
    }
    if (stop)
        return finding;
    if (!problem) {
        finding.kind = Finding::Kind::sound;
        return finding;
    }
    // SQLite's check says "unable to get the page" of a page the disk fails to read, and FTS5 calls it
    // malformed: the whole file is read again to tell the two apart.
    finding.readError = ReadError::find(databaseFile);
    finding.kind = finding.readError ? Finding::Kind::unreadable : Finding::Kind::damaged;
    finding.problem = *problem;
    return finding;
}

} // namespace LibraryCheck
