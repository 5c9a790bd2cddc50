/*
 * Adds up one row's varint token counts, read from a blob handle that the first `read` opens and
 * later calls move to another rowid. When a move fails the handle is dropped, so the next call
 * opens a new one. The table name is kept as a pointer, so its string must outlive the object.
 */
#include "Store/RowLengths.h"

#include <sqlite3.h>

#include "Store/Varint.h"

#include <cstddef>
#include <cstdint>

RowLengths::RowLengths(sqlite3* db, const char* docsizeTable, int columns)
    : db_(db), table_(docsizeTable), columns_(columns)
{
}

RowLengths::~RowLengths()
{
    if (blob_)
        sqlite3_blob_close(blob_);
}

int RowLengths::read(long long rowid, int& length)
{
    int rc = blob_ ? sqlite3_blob_reopen(blob_, rowid) : sqlite3_blob_open(db_, "main", table_, "sz", rowid, 0, &blob_);
    if (rc != SQLITE_OK) {
        if (blob_)
            sqlite3_blob_close(blob_); // a failed reopen leaves the handle unusable
        blob_ = nullptr;
        return rc;
    }
    const int bytes = sqlite3_blob_bytes(blob_);
    buffer_.resize(size_t(bytes));
    if (bytes > 0 && (rc = sqlite3_blob_read(blob_, buffer_.data(), bytes, 0)) != SQLITE_OK)
        return rc;
    const unsigned char* p = buffer_.data();
    const unsigned char* end = p + bytes;
    int total = 0;
    for (int c = 0; c < columns_; ++c) {
        std::uint64_t value = 0;
        if (!(p = readVarint(p, end, value)))
            return SQLITE_CORRUPT;
        total += int(std::uint32_t(value));
    }
    // With two columns, bytes 5, 3 give 8; a third byte is refused, and `length` stays untouched.
    if (p != end)
        return SQLITE_CORRUPT;
    length = total;
    return SQLITE_OK;
}
