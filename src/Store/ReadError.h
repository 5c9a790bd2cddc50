#pragma once

#include <QString>
#include <optional>

// A part of a database file that cannot be read: the disk answers an I/O error (a bad sector, a flaky
// USB stick, a network home that went away). Not damage: what SQLite wrote there may still be there,
// and nothing should be rebuilt or moved because of it.
struct ReadError {
    QString file;
    qint64 offset = 0; // of the first unreadable byte
    qint64 page = 0;   // the database page that holds it, from 1

    // "I/O error at byte 1228800 (page 301) of /home/…/fenwix.sqlite"
    QString description() const;

    // Reads the whole file as SQLite does (through its file layer, so the same faults show), a piece at a
    // time, and answers where the first read fails; none when every byte reads. A file that cannot even be
    // opened answers none: that is not a read error.
    static std::optional<ReadError> find(const QString& databaseFile);
};
