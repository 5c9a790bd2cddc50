#pragma once

#include <QString>
#include <atomic>
#include <optional>

// SQLite's quick integrity check of a library file, one table (with its indexes) at a time on a few
// connections and threads side by side, so that on a large library it takes a fraction of one
// whole-file check. Every tree of the file is read and checked, and so is the list of free pages (with
// the schema's own table). What only a whole-file check finds is left out: a page that no tree uses,
// and a page that two trees both claim.
namespace IntegrityCheck {

// The first problem found, in the order the tables are checked in; none when every table is sound.
// Throws the SQLiteError of a check that could not be made: the file could not be opened (no file
// handle left, say) or the disk could not read it (an I/O error). Neither is damage. Any thread;
// nothing else waits for it. On at most `threads` threads (beyond four the large tables are all under
// way and the rest are small); once `*stop` is true, the check ends
// between tables, or inside one where SQLite looks, and throws.
std::optional<QString> firstProblem(const QString& databaseFile, unsigned threads = 4, const std::atomic<bool>* stop = nullptr);

} // namespace IntegrityCheck
