#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "Model/ClipItem.h"
#include "Store/LibraryPaths.h"

class ClipStore;

// A library whose database file is damaged (SQLite answers SQLITE_CORRUPT): the damaged file is kept
// aside, never written again, and a fresh library takes its place with every item it still holds.
class LibraryRecovery {
public:
    struct Outcome {
        QString damagedFile; // where the damaged database file now is
        qint64 kept = 0;     // items copied into the new library
    };

    // Opens the library; when the opening finds its database damaged, replaces it first (`replace`)
    // and says so in `recovered`. Throws what opening throws otherwise, and when the damaged file
    // cannot be moved aside. Damage in pages the opening does not read is found later, by
    // ClipStore::readEveryRowAside.
    static std::shared_ptr<ClipStore> open(const LibraryPaths& paths, std::optional<Outcome>& recovered);

    // Moves the database file aside beside it, with its write-ahead log and shared-memory files, under a
    // name with the date and time; makes a fresh library in its place and copies every item row that
    // can still be read from the damaged file into it. Content files stay where they are. Throws
    // std::runtime_error when the file cannot be moved: then nothing has changed.
    static Outcome replace(const LibraryPaths& paths, const QDateTime& now = QDateTime::currentDateTime());

    // "fenwix-damaged-2026-12-16-213512.sqlite" in the library folder; a number is added when that name
    // is taken.
    static QString asideName(const LibraryPaths& paths, const QDateTime& now);

    // The steps of `replace`, also for a library found damaged while it is open (ClipStore). Moves the
    // database file and its companions to `aside`; on a failure puts back what was moved and throws.
    static void moveAside(const QString& databaseFile, const QString& aside);
    // The items whose rows the damaged file still holds, one per id, read by the item table's columns.
    static std::vector<ClipItem> salvagedItems(const QString& damagedFile, const QStringList& columns);
};
