#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "Store/LibraryPaths.h"

// A deletion of many items at once, a clearing of the history or the prune of expired items: those
// copied before the time, pinned or not.
struct HistoryClearing {
    bool includingPinned = false;
    double copiedBefore = 0;
    bool expiry = false; // the prune of expired history, not a clearing the user asked for
    bool operator==(const HistoryClearing&) const = default;
};

// Whether the user deleted anything among these (the launch's prune of expired history is no deletion
// of the user's): the damaged file set aside then holds it, and goes.
bool userDeleted(const QStringList& deleted, const std::vector<HistoryClearing>& clearings);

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
    qint64 expired = 0;  // of the items copied, those the prune of expired history removed; from `built` on
    QString failure;     // why it failed, for `failed`
    bool told = false;   // the user has been told of the outcome
    int attempts = 0;    // repairs of this damage begun, counting those a crash or a kill cut short
    // What the user deleted while the repair ran, to be deleted from what it builds whatever cuts the
    // repair short: the ids, and the clearings of the history.
    QStringList deleted;
    std::vector<HistoryClearing> clearings;

    // A repair begun this many times and never done is not begun again by itself: a damaged file that
    // makes the repair crash would otherwise crash Tavrix at every launch.
    static constexpr int kMostAttempts = 2;
    bool givenUp() const { return (stage == Stage::building || stage == Stage::failed) && attempts >= kMostAttempts; }

    static QString path(const LibraryPaths& paths);
    // None when there is no journal, or one that cannot be read (then it is left where it is).
    static std::optional<RecoveryJournal> read(const LibraryPaths& paths);
    // Throws std::runtime_error when it cannot be written.
    void write(const LibraryPaths& paths) const;
    // Reads the journal (a new one when there is none or it cannot be read), hands it to `change` and
    // writes it when that answers true, one such change at a time in the process. Throws like `write`.
    static void update(const LibraryPaths& paths, const std::function<bool(RecoveryJournal&)>& change);
    static void remove(const LibraryPaths& paths);
};
