#pragma once

#include <QString>
#include <vector>

#include "Store/SQLValue.h"

// Reads the rows of a damaged database straight from its pages, as the file and its write-ahead log
// hold them, without walking SQLite's trees: a row stays readable when a page on the way to it (the
// table's root, say) is lost. Only the file is read, never written.
class DatabaseSalvage {
public:
    using Record = std::vector<SQLValue>;

    // The records of `columnCount` values on every table leaf page, in page order; cells that cannot be
    // read whole (a damaged page, an overflow chain that breaks) are passed over. Empty when the file
    // cannot be read.
    static std::vector<Record> records(const QString& databaseFile, int columnCount);
};
