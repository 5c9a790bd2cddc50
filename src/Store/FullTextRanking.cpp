// Built with -ffp-contract=off (see CMakeLists.txt): the value must be rounded step by step exactly as
// SQLite's own bm25 rounds it.
#include "Store/FullTextRanking.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <queue>
#include <string>
#include <vector>

namespace {

constexpr double k1 = 1.2;
constexpr double b = 0.75;

struct Table {
    sqlite3* db;
    std::string docsize; // "<table>_docsize"
};

// What one query needs across its rows; lives as the cursor's auxiliary data.
struct Query {
    int limit = 0;
    double avgdl = 0;
    std::vector<double> weights; // by column
    std::vector<double> idf;     // by phrase
    std::vector<double> freq;    // by phrase, for the current row
    std::vector<int> hits;       // by phrase, for the current row
    std::priority_queue<double> best; // the `limit` smallest values so far, the largest on top
    sqlite3_blob* sizes = nullptr;
    std::vector<unsigned char> buffer;

    ~Query()
    {
        if (sizes)
            sqlite3_blob_close(sizes);
    }
};

void destroyQuery(void* p) { delete static_cast<Query*>(p); }

int countRow(const Fts5ExtensionApi*, Fts5Context*, void* counter)
{
    ++*static_cast<sqlite3_int64*>(counter);
    return SQLITE_OK;
}

// The statistics bm25 computes once per query, computed the way it does.
int prepareQuery(const Fts5ExtensionApi* api, Fts5Context* fts, int nVal, sqlite3_value** values, Query*& out)
{
    out = static_cast<Query*>(api->xGetAuxdata(fts, 0));
    if (out)
        return SQLITE_OK;
    auto* q = new Query;
    q->limit = nVal > 0 ? sqlite3_value_int(values[0]) : 0;
    const int columns = api->xColumnCount(fts);
    for (int c = 0; c < columns; ++c)
        q->weights.push_back(nVal - 1 > c ? sqlite3_value_double(values[1 + c]) : 1.0);
    const int phrases = api->xPhraseCount(fts);
    q->freq.assign(size_t(phrases), 0.0);
    q->hits.assign(size_t(phrases), 0);

    sqlite3_int64 rows = 0;
    sqlite3_int64 tokens = 0;
    int rc = api->xRowCount(fts, &rows);
    if (rc == SQLITE_OK)
        rc = api->xColumnTotalSize(fts, -1, &tokens);
    if (rc == SQLITE_OK)
        q->avgdl = double(tokens) / double(rows);
    for (int i = 0; rc == SQLITE_OK && i < phrases; ++i) {
        sqlite3_int64 matched = 0;
        rc = api->xQueryPhrase(fts, i, &matched, countRow);
        if (rc == SQLITE_OK) {
            double idf = std::log((rows - matched + 0.5) / (matched + 0.5));
            if (idf <= 0.0)
                idf = 1e-6;
            q->idf.push_back(idf);
        }
    }
    if (rc == SQLITE_OK)
        rc = api->xSetAuxdata(fts, q, destroyQuery); // frees q itself on failure
    else
        delete q;
    out = rc == SQLITE_OK ? q : nullptr;
    return rc;
}

// The score for a row of `length` tokens, in bm25's order of operations. It never grows with the length,
// also as rounded: every step is monotonic.
double score(const Query& q, double length)
{
    double sum = 0.0;
    for (size_t i = 0; i < q.idf.size(); ++i)
        sum += q.idf[i] * ((q.freq[i] * (k1 + 1.0)) / (q.freq[i] + k1 * (1 - b + b * length / q.avgdl)));
    return sum;
}

// The row's length in tokens (all columns) from its docsize record: one varint per column.
bool readLength(const Table& table, Query& q, sqlite3_int64 rowid, int columns, int& length)
{
    int rc = q.sizes ? sqlite3_blob_reopen(q.sizes, rowid)
                     : sqlite3_blob_open(table.db, "main", table.docsize.c_str(), "sz", rowid, 0, &q.sizes);
    if (rc != SQLITE_OK) {
        if (q.sizes)
            sqlite3_blob_close(q.sizes); // a failed reopen leaves the handle unusable
        q.sizes = nullptr;
        return false;
    }
    const int bytes = sqlite3_blob_bytes(q.sizes);
    q.buffer.resize(size_t(bytes));
    if (bytes > 0 && sqlite3_blob_read(q.sizes, q.buffer.data(), bytes, 0) != SQLITE_OK)
        return false;
    int offset = 0;
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        sqlite3_uint64 value = 0;
        for (int n = 0;; ++n) {
            if (offset >= bytes)
                return false;
            const unsigned char byte = q.buffer[size_t(offset++)];
            if (n == 8) {
                value = (value << 8) | byte;
                break;
            }
            value = (value << 7) | (byte & 0x7f);
            if (!(byte & 0x80))
                break;
        }
        total += int(std::uint32_t(value));
    }
    if (offset != bytes)
        return false;
    length = total;
    return true;
}

void bestBm25(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int nVal,
    sqlite3_value** values)
{
    const auto* table = static_cast<const Table*>(api->xUserData(fts));
    Query* q = nullptr;
    int rc = prepareQuery(api, fts, nVal, values, q);
    int instances = 0;
    if (rc == SQLITE_OK) {
        std::fill(q->freq.begin(), q->freq.end(), 0.0);
        std::fill(q->hits.begin(), q->hits.end(), 0);
        rc = api->xInstCount(fts, &instances);
    }
    for (int i = 0; rc == SQLITE_OK && i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        rc = api->xInst(fts, i, &phrase, &column, &offset);
        if (rc == SQLITE_OK) {
            q->freq[size_t(phrase)] += q->weights[size_t(column)];
            ++q->hits[size_t(phrase)];
        }
    }
    if (rc != SQLITE_OK) {
        sqlite3_result_error_code(context, rc);
        return;
    }

    const bool full = q->limit > 0 && int(q->best.size()) >= q->limit;
    if (full) {
        // Every hit of a phrase is a token of its own, so the row is at least that long.
        int shortest = 0;
        for (int h : q->hits)
            shortest = std::max(shortest, h);
        const double bound = -1.0 * score(*q, double(shortest));
        if (bound > q->best.top()) {
            sqlite3_result_double(context, bound); // k better rows come before it
            return;
        }
    }

    int length = 0;
    const int columns = api->xColumnCount(fts);
    if (!readLength(*table, *q, api->xRowid(fts), columns, length)) {
        rc = api->xColumnSize(fts, -1, &length);
        if (rc != SQLITE_OK) {
            sqlite3_result_error_code(context, rc);
            return;
        }
    }
    const double value = -1.0 * score(*q, double(length));
    if (q->limit > 0) {
        if (!full) {
            q->best.push(value);
        } else if (value < q->best.top()) {
            q->best.pop();
            q->best.push(value);
        }
    }
    sqlite3_result_double(context, value);
}

} // namespace

bool FullTextRanking::install(sqlite3* db, const char* table)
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
    auto* data = new Table{db, std::string(table) + "_docsize"};
    return api->xCreateFunction(api, "best_bm25", data, bestBm25, [](void* p) { delete static_cast<Table*>(p); })
        == SQLITE_OK;
}
