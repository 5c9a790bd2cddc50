// Built with -ffp-contract=off (see CMakeLists.txt): the value must be rounded step by step exactly as
// SQLite's own bm25 rounds it.
#include "Store/FullTextRanking.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>

#include "Store/PhraseHits.h"
#include "Store/RowLengths.h"

namespace {

constexpr double k1 = 1.2;
constexpr double b = 0.75;
// A ranking asks whether to stop once per this many rows walked.
constexpr int kStopCheckRows = 1024;

// Empties `v` with room for `n` elements, touched once when the room grows.
template <typename T>
void claim(std::vector<T>& v, size_t n)
{
    v.clear();
    if (v.capacity() >= n)
        return;
    v.reserve(n);
    v.resize(n);
    v.clear();
}

// The rows every phrase walked so far matches, in ascending rowid order, with each phrase's weighted
// hit count (bm25's frequency) and how far into each column the hits reach: a column is at least as
// long as its last hit's offset plus one. Their room only grows, so that a connection's rankings reuse
// it; `count` rows are in use.
struct Candidates {
    int phrases = 0;
    int columns = 0;
    size_t count = 0;
    std::vector<sqlite3_int64> rowids;
    std::vector<double> freq; // phrases per row, by phrase
    std::vector<int> reach;   // columns per row, by column
    size_t dropped = 0;       // rows below this may still hold the hits of rows dropped since

    // Empty, for rows of this many phrases and columns, with room for `rows` of them (the table's row
    // count). Growing from a little would copy the rows at every step and bring in twice their memory;
    // and memory first touched by a search is paid for there, a fresh page at a time (at 300,000 items
    // a search for "quar" met 500 page faults in its ranking, most of them here, after a readying
    // whose search had matched half as many rows). So the room is claimed and touched once, when it
    // grows: on a connection's first ranking, the readying of the search connection.
    void reset(int phraseCount, int columnCount, size_t rows)
    {
        count = 0;
        dropped = 0;
        phrases = phraseCount;
        columns = columnCount;
        claim(rowids, rows);
        claim(freq, rows * size_t(phrases));
        claim(reach, rows * size_t(columns));
    }

    // A new last row, with no hits yet; answers its index.
    size_t add(sqlite3_int64 rowid)
    {
        if (count == rowids.size())
            grow();
        rowids[count] = rowid;
        if (count < dropped) {
            std::fill_n(freq.begin() + std::ptrdiff_t(count * size_t(phrases)), phrases, 0.0);
            std::fill_n(reach.begin() + std::ptrdiff_t(count * size_t(columns)), columns, 0);
        }
        return count++;
    }

    // Keeps the first `rows` rows; the room of the others is used again by `add`.
    void truncate(size_t rows)
    {
        dropped = std::max(dropped, count);
        count = rows;
    }

    // Room for more rows, with no hits, a block at a time within the room claimed: growing by a row at
    // a time cost a call per array and row.
    void grow()
    {
        constexpr size_t block = 1024;
        const size_t claimed = rowids.capacity();
        const size_t rows = count < claimed ? std::min(claimed, count + block) : count + block;
        rowids.resize(rows);
        freq.resize(rows * size_t(phrases));
        reach.resize(rows * size_t(columns));
    }

    // The fewest tokens the row can have.
    int shortest(size_t row) const
    {
        int sum = 0;
        for (int c = 0; c < columns; ++c)
            sum += reach[row * size_t(columns) + size_t(c)];
        return sum;
    }
};

// A candidate's value at its smallest length.
struct Bound {
    FullTextRanking::Ranked row;
    size_t candidate;
};

struct Table {
    sqlite3* db = nullptr;
    std::string docsize; // "<table>_docsize"
    std::function<bool()> stopped;
    // Reused by every ranking on the connection (one at a time), so that their memory, megabytes for a
    // one-letter search, is not claimed afresh each time.
    Candidates candidates;
    std::vector<char> kept;
    std::vector<Bound> bounds;
    PhraseHits hits;
};

// One phrase's walk over its matches: counts them all, and records the hits of those rows that are
// still candidates (every row on the first walk, when `first`, unless `only` leaves it out).
struct Walk {
    Table* table;
    Candidates* candidates;
    int phrase = 0;
    bool first = false;
    const std::vector<sqlite3_int64>* only = nullptr; // ascending; null: every row
    size_t next = 0; // into candidates->rowids, or into `only` on the first walk
    std::vector<char>* kept; // by candidate, on later walks
    sqlite3_int64 matched = 0;
};

int walkRow(const Fts5ExtensionApi* api, Fts5Context* fts, void* data)
{
    auto& w = *static_cast<Walk*>(data);
    if (++w.matched % kStopCheckRows == 0 && w.table->stopped && w.table->stopped())
        return SQLITE_INTERRUPT;
    const sqlite3_int64 rowid = api->xRowid(fts);
    Candidates& c = *w.candidates;
    size_t at = 0;
    if (w.first) {
        if (w.only) {
            const std::vector<sqlite3_int64>& only = *w.only;
            while (w.next < only.size() && only[w.next] < rowid)
                ++w.next;
            if (w.next == only.size() || only[w.next] != rowid)
                return SQLITE_OK;
        }
        at = c.add(rowid);
    } else {
        while (w.next < c.count && c.rowids[w.next] < rowid)
            ++w.next;
        if (w.next == c.count || c.rowids[w.next] != rowid)
            return SQLITE_OK;
        at = w.next;
        (*w.kept)[at] = 1;
    }
    return w.table->hits.read(api, fts, c.freq[at * size_t(c.phrases) + size_t(w.phrase)], &c.reach[at * size_t(c.columns)]);
}

// Drops the candidates a later phrase's walk did not meet.
void keepMet(Candidates& c, const std::vector<char>& kept)
{
    // Element by element: a row's few values are not worth a call to memmove each.
    const size_t phrases = size_t(c.phrases), columns = size_t(c.columns);
    size_t out = 0;
    for (size_t i = 0; i < c.count; ++i) {
        if (!kept[i])
            continue;
        c.rowids[out] = c.rowids[i];
        for (size_t n = 0; n < phrases; ++n)
            c.freq[out * phrases + n] = c.freq[i * phrases + n];
        for (size_t n = 0; n < columns; ++n)
            c.reach[out * columns + n] = c.reach[i * columns + n];
        ++out;
    }
    c.truncate(out);
}

struct Statistics {
    int columns = 0;
    double avgdl = 0;
    std::vector<double> idf; // by phrase
};

// The order to walk the phrases in: the caller's, when it is one of them all ("2 0 1"), else as written.
std::vector<int> walkOrder(sqlite3_value* given, int phrases)
{
    std::vector<int> order;
    if (const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(given))) {
        char* end = nullptr;
        for (long n = std::strtol(text, &end, 10); end != text; n = std::strtol(text, &end, 10)) {
            order.push_back(int(n));
            text = end;
        }
    }
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    bool all = int(sorted.size()) == phrases;
    for (int i = 0; all && i < phrases; ++i)
        all = sorted[size_t(i)] == i;
    if (!all) {
        order.resize(size_t(phrases));
        for (int i = 0; i < phrases; ++i)
            order[size_t(i)] = i;
    }
    return order;
}

// The candidate rows with their hits, and bm25's weights of the phrases computed as it does. The first
// phrase walked records every row it matches, the others only look up those rows: the walk is
// quickest with the phrase of fewest matches first.
int collect(const Fts5ExtensionApi* api, Fts5Context* fts, Table& table, sqlite3_value* only, sqlite3_value* order, Candidates& c, Statistics& stats)
{
    sqlite3_int64 rows = 0, tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc != SQLITE_OK)
        return rc;
    c.reset(api->xPhraseCount(fts), api->xColumnCount(fts), size_t(std::max<sqlite3_int64>(rows, 0)));
    stats.columns = c.columns;
    stats.avgdl = double(tokens) / double(rows);
    std::vector<sqlite3_int64> allowed; // copied: a blob's bytes need not be aligned for its integers
    if (sqlite3_value_type(only) == SQLITE_BLOB) {
        allowed.resize(size_t(sqlite3_value_bytes(only)) / sizeof(sqlite3_int64));
        if (!allowed.empty())
            std::memcpy(allowed.data(), sqlite3_value_blob(only), allowed.size() * sizeof(sqlite3_int64));
    }
    std::vector<sqlite3_int64> matched(size_t(c.phrases), 0);
    const std::vector<int> phrases = walkOrder(order, c.phrases);
    for (size_t n = 0; rc == SQLITE_OK && n < phrases.size(); ++n) {
        Walk w{&table, &c, phrases[n], n == 0, nullptr, 0, &table.kept};
        if (w.first && sqlite3_value_type(only) == SQLITE_BLOB)
            w.only = &allowed;
        if (!w.first)
            table.kept.assign(c.count, 0);
        rc = api->xQueryPhrase(fts, w.phrase, &w, walkRow);
        matched[size_t(w.phrase)] = w.matched;
        if (rc == SQLITE_OK && !w.first)
            keepMet(c, table.kept);
    }
    for (int i = 0; rc == SQLITE_OK && i < c.phrases; ++i) {
        const double m = double(matched[size_t(i)]);
        double idf = std::log((double(rows) - m + 0.5) / (m + 0.5));
        if (idf <= 0.0)
            idf = 1e-6;
        stats.idf.push_back(idf);
    }
    return rc;
}

// bm25's value for a row of `length` tokens, in its order of operations. It never falls as the length
// grows, also as rounded: every step is monotonic.
double score(const Statistics& stats, const double* freq, double length)
{
    double sum = 0.0;
    for (size_t i = 0; i < stats.idf.size(); ++i)
        sum += stats.idf[i] * ((freq[i] * (k1 + 1.0)) / (freq[i] + k1 * (1 - b + b * length / stats.avgdl)));
    return -1.0 * sum;
}

// Orders rows as the plain statement's sort does: by value, then the newer row (the larger rowid) first.
bool before(const FullTextRanking::Ranked& x, const FullTextRanking::Ranked& y)
{
    return x.score != y.score ? x.score < y.score : x.rowid > y.rowid;
}

// The `limit` best candidates. They are taken best bound first, and once the k-th best exact value is
// strictly better than the next bound, no row left can come before it: its value is at least its bound.
int rank(Table& table, const Candidates& c, const Statistics& stats, int limit,
    std::vector<FullTextRanking::Ranked>& out)
{
    std::vector<Bound>& bounds = table.bounds;
    claim(bounds, c.rowids.capacity()); // as the candidates' room, for every row of the table
    bounds.resize(c.count);
    for (size_t i = 0; i < bounds.size(); ++i)
        bounds[i] = {{c.rowids[i], score(stats, &c.freq[i * size_t(c.phrases)], double(c.shortest(i)))}, i};
    const auto worse = [](const Bound& x, const Bound& y) { return before(y.row, x.row); };
    std::make_heap(bounds.begin(), bounds.end(), worse); // the best bound on top
    std::priority_queue<FullTextRanking::Ranked, std::vector<FullTextRanking::Ranked>, decltype(&before)> best(before);
    RowLengths lengths(table.db, table.docsize.c_str(), stats.columns);
    for (auto end = bounds.end(); end != bounds.begin() && limit > 0; --end) {
        std::pop_heap(bounds.begin(), end, worse);
        const Bound& next = *(end - 1);
        if (int(best.size()) == limit && next.row.score > best.top().score)
            break;
        int length = 0;
        if (const int rc = lengths.read(next.row.rowid, length); rc != SQLITE_OK)
            return rc;
        const FullTextRanking::Ranked exact{next.row.rowid, score(stats, &c.freq[next.candidate * size_t(c.phrases)], double(length))};
        if (int(best.size()) < limit) {
            best.push(exact);
        } else if (before(exact, best.top())) {
            best.pop();
            best.push(exact);
        }
    }
    out.resize(best.size());
    for (size_t i = out.size(); i-- > 0; best.pop())
        out[i] = best.top();
    return SQLITE_OK;
}

void bestRows(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int nVal, sqlite3_value** values)
{
    if (nVal < 3) {
        sqlite3_result_error(context, "best_rows: k, only and order are required", -1);
        return;
    }
    auto* table = static_cast<Table*>(api->xUserData(fts));
    // As in a LIMIT clause, a negative k keeps every row.
    const int limit = sqlite3_value_int(values[0]) < 0 ? INT_MAX : sqlite3_value_int(values[0]);
    std::vector<double> weights;
    for (int col = 0; col < api->xColumnCount(fts); ++col)
        weights.push_back(nVal - 3 > col ? sqlite3_value_double(values[3 + col]) : 1.0);
    Candidates& candidates = table->candidates;
    Statistics stats;
    std::vector<FullTextRanking::Ranked> ranked;
    table->hits.setWeights(std::move(weights));
    int rc = collect(api, fts, *table, values[1], values[2], candidates, stats);
    if (rc == SQLITE_OK)
        rc = rank(*table, candidates, stats, limit, ranked);
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }
    sqlite3_result_blob64(context, ranked.data(), ranked.size() * sizeof(FullTextRanking::Ranked), SQLITE_TRANSIENT);
}

} // namespace

bool FullTextRanking::install(sqlite3* db, const char* table, std::function<bool()> stopped)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (!api || api->iVersion < 2)
        return false;
    auto* data = new Table;
    data->db = db;
    data->docsize = std::string(table) + "_docsize";
    data->stopped = std::move(stopped);
    return api->xCreateFunction(api, "best_rows", data, bestRows, [](void* p) { delete static_cast<Table*>(p); })
        == SQLITE_OK;
}

std::vector<FullTextRanking::Ranked> FullTextRanking::rows(const QByteArray& answer)
{
    std::vector<Ranked> out(size_t(answer.size()) / sizeof(Ranked));
    if (!out.empty())
        std::memcpy(out.data(), answer.constData(), out.size() * sizeof(Ranked));
    return out;
}
