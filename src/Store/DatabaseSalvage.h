#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "Store/SQLValue.h"

// Reads the rows of a damaged database straight from its pages, as the file and its write-ahead log
// hold them, without walking SQLite's trees: a row stays readable when a page on the way to it (the
// table's root, say) is lost. Only the file is read, never written.
class DatabaseSalvage {
public:
    using Record = std::vector<SQLValue>;
    // Asked before each page is read; true ends the reading there.
    using Stopped = std::function<bool()>;

    // Hands over the records of `columnCount` values on every table leaf page, in page order, reading
    // the file a page at a time; cells that cannot be read whole (a damaged page, an overflow chain that
    // breaks) are passed over, and so are the pages on the list of free pages, which hold rows already
    // deleted. Nothing when the file cannot be read. Answers false when `stopped` ended the reading.
    static bool records(const QString& databaseFile, int columnCount, const std::function<void(Record&&)>& take,
        const Stopped& stopped = {});
    // The same for records of `fewest` to `most` values, in one read of the file.
    static bool records(const QString& databaseFile, int fewest, int most, const std::function<void(Record&&)>& take,
        const Stopped& stopped = {});
};
