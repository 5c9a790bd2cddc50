#pragma once

#include <QString>
#include <atomic>
#include <optional>

#include "Store/ReadError.h"

// One check of every page of a library file, beside the application: SQLite's quick check of each
// table with its indexes (IntegrityCheck, one thread, on a read-only connection: no writer waits for
// it), then FTS5's own integrity check of the search index, which reads every entry of the index and
// tokenizes every row again to compare them. FTS5 asks for the check as a write (it writes nothing), so
// it runs on a connection of its own that lets the write lock go the moment another connection of the
// process waits for it (LockYield): the check then stops and is made again later.
namespace LibraryCheck {

struct Finding {
    enum class Kind {
        sound,      // every page checked, nothing wrong
        damaged,    // `problem` says what SQLite or FTS5 found
        unreadable, // the disk cannot read a part of the file (`readError`): no damage to repair
        notChecked, // stopped, busy, or the file could not be opened: try again later
    };
    Kind kind = Kind::notChecked;
    QString problem;
    std::optional<ReadError> readError;
};

// Checks the file; ends early, not checked, once `stop` is true (set also by LockYield). Any thread.
Finding run(const QString& databaseFile, std::atomic<bool>& stop);

} // namespace LibraryCheck
