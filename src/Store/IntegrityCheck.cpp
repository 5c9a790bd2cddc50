#include "Store/IntegrityCheck.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Store/Database.h"

namespace {

// The tables that hold most of a library's pages, checked first so that no large one starts last.
const char* const kLargestFirst[] = {"items", "items_fts_data", "items_fts_content"};

// The check reads each page once or twice: a few pages of cache are enough.
Database& openChecker(std::optional<Database>& db, const QString& databaseFile)
{
    db.emplace(databaseFile, Database::Access::readOnly);
    db->execute(QStringLiteral("PRAGMA cache_size=-256;"));
    return *db;
}

// Every table stored in the file (not the virtual ones, which keep theirs in tables of their own), the
// largest first, then the schema's own table, whose check also walks the list of free pages.
std::vector<QString> tables(Database& db)
{
    std::vector<QString> names;
    for (const Row& row : db.query(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage > 0 ORDER BY rootpage")))
        names.push_back(row.value(QStringLiteral("name")).textValue().value_or(QString()));
    auto front = names.begin();
    for (const char* large : kLargestFirst)
        if (auto found = std::find(front, names.end(), QLatin1String(large)); found != names.end())
            std::rotate(front, found, found + 1), ++front;
    names.push_back(QStringLiteral("sqlite_schema"));
    return names;
}

// The first problem SQLite finds in one table and its indexes. The name comes from the file itself, so
// it goes in as a quoted string, never as part of the statement.
std::optional<QString> problemIn(Database& db, const QString& table, const std::atomic<bool>* stop)
{
    const QString literal = QLatin1Char('\'') + QString(table).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    const auto rows = db.read([&] { return db.query(QStringLiteral("PRAGMA quick_check(%1)").arg(literal)); }, stop);
    const QString answer = rows.empty() ? QString() : rows.front().value(QStringLiteral("quick_check")).textValue().value_or(QString());
    if (answer == QLatin1String("ok"))
        return std::nullopt;
    return answer;
}

} // namespace

std::optional<QString> IntegrityCheck::firstProblem(const QString& databaseFile, unsigned threads, const std::atomic<bool>* stop)
{
    std::vector<QString> names;
    std::optional<Database> first;
    try {
        names = tables(openChecker(first, databaseFile));
    } catch (const SQLiteError& e) {
        if (!e.isCorrupt())
            throw;
        return QString::fromUtf8(e.what());
    }
    std::vector<std::optional<QString>> problems(names.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> found{false};
    std::mutex failureLock;
    std::optional<SQLiteError> failure; // of a table that could not be checked
    const auto work = [&](Database& db) {
        for (size_t i = next++; i < names.size() && !found; i = next++) {
            try {
                problems[i] = problemIn(db, names[i], stop);
            } catch (const SQLiteError& e) {
                // A damaged page can make SQLite give up on a table rather than describe it; any other
                // failure means the table could not be checked.
                if (!e.isCorrupt()) {
                    std::lock_guard guard(failureLock);
                    if (!failure)
                        failure = e;
                    found = true;
                    continue;
                }
                problems[i] = QString::fromUtf8(e.what());
            }
            if (problems[i])
                found = true;
        }
    };
    threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, std::max(threads, 1u));
    std::vector<std::thread> others;
    for (unsigned n = 1; n < std::min<size_t>(threads, names.size()); ++n)
        others.emplace_back([&] {
            std::optional<Database> own;
            try {
                openChecker(own, databaseFile);
            } catch (const SQLiteError&) {
                return; // the file opened once already: the other threads take this one's tables
            }
            work(*own);
        });
    work(*first);
    for (std::thread& t : others)
        t.join();
    for (const std::optional<QString>& problem : problems)
        if (problem)
            return problem;
    if (failure)
        throw *failure;
    return std::nullopt;
}
