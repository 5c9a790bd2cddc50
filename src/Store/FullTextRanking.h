#pragma once

#include <QByteArray>
#include <functional>
#include <vector>

struct sqlite3;

// "best_rows(table, k, only, order, weights…)": the k rows that FTS5's bm25 with these weights ranks
// best for the statement's MATCH of phrases joined by AND, best first and rows of equal value newest
// (largest rowid) first, with bm25's value to the last bit. `only` is NULL or a blob of ascending 64-bit rowids, the only
// rows ranked; `order` NULL or the phrase numbers in the order to walk them, fewest matches first
// ("1 0"). It does the whole ranking in the call on the statement's first row ("SELECT best_rows(…) FROM
// t WHERE t MATCH ?1 LIMIT 1"): it walks each phrase's matches once (which bm25 does anyway to weigh the
// phrases), and reads a row's length (from the docsize table, through one blob handle) only while its
// value at the smallest length its hits allow could still reach the k best, best bound first.
namespace FullTextRanking {

struct Ranked {
    qint64 rowid = 0;
    double score = 0; // bm25's value: smaller is better
};

// Registers the function on the connection for the FTS5 table `table` (whose docsize it reads);
// `stopped` is asked now and then during a ranking, which ends with SQLITE_INTERRUPT once it answers
// true. Answers false when the connection has no FTS5.
bool install(sqlite3* db, const char* table, std::function<bool()> stopped);

// The function's answer, read back.
std::vector<Ranked> rows(const QByteArray& answer);

} // namespace FullTextRanking
