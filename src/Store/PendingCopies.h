#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Model/ClipItem.h"
#include "Store/SQLValue.h"

// A copy the library could not take when it was made, kept aside until it can.
struct PendingCopy {
    ClipItem item;
    // An image's bytes, written to its content file when the copy is stored (its file may never have
    // been written, on a full disk, or gone since); empty for every other copy.
    QByteArray content;
    QString extension;
    bool operator==(const PendingCopy&) const = default;
};

// The copies kept aside while the library cannot take them (damaged, a full disk, a repair, a write
// error): each in a journal beside the library ("pending-copies", mode 0600) where it can be written and
// while it has room, so a kill loses none, else in memory up to a bound. Each copy is one frame of the journal: its length
// and a checksum, then the copy, so a write cut short is found and the frames before it kept. Only on
// the library's queue (ClipStore keeps one).
class PendingCopies {
public:
    // The memory kept for copies the journal could not take: a few screenshots' worth.
    static constexpr qint64 kMemoryBytes = 64LL * 1024 * 1024;
    // The journal's room: a few dozen large screenshots. A library that stays unable to take copies
    // (a repair that keeps failing) while images keep coming would otherwise fill the disk with them.
    static constexpr qint64 kJournalBytes = 256LL * 1024 * 1024;
    // Tests make them small.
    void setMemoryBytes(qint64 bytes) { memoryBound_ = bytes; }
    void setJournalBytes(qint64 bytes) { journalBound_ = bytes; }

    // An item's row values, in the order of ClipStore::itemColumnNames (ClipStore::bindings).
    using RowOf = std::function<std::vector<SQLValue>(const ClipItem&)>;
    PendingCopies(QString journalPath, RowOf rowOf);

    enum class Kept { inJournal, inMemory, lost };
    Kept keep(const PendingCopy& copy);

    // Hands the copies kept aside (the journal's, a run cut short included, and memory's) to `store`,
    // oldest capture first, until one throws; forgets those it stored. Answers how many it stored.
    using Store = std::function<void(const PendingCopy&)>;
    qint64 storeEach(const Store& store);

    // A copy kept aside as the repeat check sees it (CaptureService): it is stored later.
    struct Twin {
        QString id;
        bool pinned = false;
    };
    // The newest copy kept aside with this content hash that was made at `since` or later.
    std::optional<Twin> recent(const QString& contentHash, double since);

    // Whether any copy may be kept aside: a journal file is there or memory holds some. Any thread.
    bool any() const { return held_.load() > 0 || journalThere_.load(); }
    qint64 inMemory() const { return qint64(memory_.size()); }
    QString journalPath() const { return journal_; }

    // The journal's copies as it stands, those before a frame cut short; sets `*intact` to the bytes
    // of those frames. For tests too.
    static std::vector<PendingCopy> readJournal(const QString& path, qint64* intact = nullptr);

private:
    QByteArray frame(const PendingCopy& copy) const;
    bool append(const QByteArray& frame);
    // Writes the journal anew with `frames` (whole, synced, then put in place), or removes it when none.
    bool rewrite(const QByteArray& frames);

    QString journal_;
    RowOf rowOf_;
    std::vector<PendingCopy> memory_; // oldest first
    qint64 memoryBytes_ = 0;
    qint64 memoryBound_ = kMemoryBytes;
    qint64 journalBound_ = kJournalBytes;
    std::atomic<qint64> held_{0};
    std::atomic<bool> journalThere_{false};
    std::optional<qint64> intact_; // the journal's bytes up to its last whole frame, once known
    std::string lastFailure_;       // warned of once; the tries after it that fail alike are not
    // What the repeat check needs of every copy kept aside, once the journal was read for it.
    struct Seen {
        Twin twin;
        QString contentHash;
        double createdAt = 0;
    };
    static Seen seen(const PendingCopy& copy);
    std::optional<std::vector<Seen>> seen_;
};
