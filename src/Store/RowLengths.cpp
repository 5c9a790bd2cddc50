#include "Store/RowLengths.h"

#include <sqlite3.h>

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
    int offset = 0;
    int total = 0;
    for (int c = 0; c < columns_; ++c) {
        sqlite3_uint64 value = 0;
        for (int n = 0;; ++n) {
            if (offset >= bytes)
                return SQLITE_CORRUPT;
            const unsigned char byte = buffer_[size_t(offset++)];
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
        return SQLITE_CORRUPT;
    length = total;
    return SQLITE_OK;
}
