#pragma once

#include <vector>

struct sqlite3;
struct sqlite3_blob;

// Rows' lengths in tokens, all columns together, from an FTS5 table's docsize shadow table: one varint
// per column in each row's record, read through one blob handle moved from row to row.
class RowLengths {
public:
    RowLengths(sqlite3* db, const char* docsizeTable, int columns);
    ~RowLengths();
    RowLengths(const RowLengths&) = delete;
    RowLengths& operator=(const RowLengths&) = delete;

    // SQLite's result code: SQLITE_CORRUPT for a record that does not hold one length per column.
    int read(long long rowid, int& length);

private:
    sqlite3* db_;
    const char* table_;
    int columns_;
    sqlite3_blob* blob_ = nullptr;
    std::vector<unsigned char> buffer_;
};
