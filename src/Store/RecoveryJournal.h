#pragma once

#include <QString>
#include <optional>

#include "Store/LibraryPaths.h"

// Where a repair of the library stands, kept in the library folder ("recovery.json") so that a run
// cut short finds it at the next start. Written whole or not at all, and synced.
struct RecoveryJournal {
    enum class Stage {
        building, // the damaged file is still the library; a new one may be half built beside it
        built,    // the new library is complete and on disk; the swap may be half done
        done,     // the new library is the library
        failed,   // the repair failed: the damaged file is still the library
    };

    Stage stage = Stage::building;
    QString damagedFile; // the name the damaged file has, or gets, once moved aside (absolute)
    qint64 kept = 0;     // items in the new library, from `built` on
    QString failure;     // why it failed, for `failed`
    bool told = false;   // the user has been told of the outcome

    static QString path(const LibraryPaths& paths);
    // None when there is no journal, or one that cannot be read (then it is left where it is).
    static std::optional<RecoveryJournal> read(const LibraryPaths& paths);
    // Throws std::runtime_error when it cannot be written.
    void write(const LibraryPaths& paths) const;
    static void remove(const LibraryPaths& paths);
};
