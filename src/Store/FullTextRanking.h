#pragma once

struct sqlite3;

// "best_bm25(table, k, weights…)": FTS5's bm25 with the same weights and the same value to the last bit,
// for a statement that keeps only the k best rows ("ORDER BY <it> LIMIT k"). It keeps a heap of the k
// best values seen so far, and a row whose score cannot reach the k-th best even at the smallest length
// its hits allow gets that bound instead of its exact value: it sorts after k better rows and is never
// returned, and its length is never read. Lengths come from the table's docsize shadow table through one
// blob handle; FTS5's own lookup is the fallback.
namespace FullTextRanking {

// Registers the function on the connection for the FTS5 table `table` (whose docsize it reads); answers
// false when the connection has no FTS5.
bool install(sqlite3* db, const char* table);

} // namespace FullTextRanking
