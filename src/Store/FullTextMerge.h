#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <optional>

#include "Store/FullTextStructure.h"

class ClipStore;

// The merge of a store's full-text index after a deletion, which keeps the deleted rows' words until
// then: in short steps on the library's queue, without waiting (see FullTextMerge.cpp). The deletion
// records inside its transaction that a merge is due; the opening merges when one is recorded.
class FullTextMerge {
public:
    explicit FullTextMerge(ClipStore& store) : store_(store) {}
    FullTextMerge(const FullTextMerge&) = delete;
    FullTextMerge& operator=(const FullTextMerge&) = delete;

    // On the queue, inside the deletion's transaction: a merge is due.
    void noteDue();
    // The index is one segment again.
    void noteMerged();
    // Makes the merge due: it begins once no deletion has come for a short pause (kPause), or at the
    // latest kLongestWait after the first deletion it has not taken, unless deletions in steps hold it.
    void soon();
    // Starts one when the library records one as due (a quit or a kill cut it short).
    void whenDue();
    // Deletions in steps under way hold the merge: it runs once, after their end.
    void hold() { ++holding_; }
    void release() { --holding_; }
    // Waits until the merge due or under way, if any, is done (or sees the store closing); one still
    // waiting for its pause begins at once.
    void await();
    // How long after the last deletion the merge begins.
    void setPause(std::chrono::milliseconds pause) { pauseMilliseconds_ = pause.count(); }

    // Deletions made one after another share one merge, which rewrites the whole index however little
    // was deleted: pressing Delete on item after item in the panel is one rewrite, not one a press.
    // Short, since the deleted words stay in the file until the merge is done; and bounded, for
    // deletions that keep coming. At 100,000 items, 20 deletions 0.5 s apart wrote 61.8 MB a deletion
    // when each began its merge at once (see bench/README.md).
    static constexpr std::chrono::milliseconds kPause{2000};
    static constexpr std::chrono::milliseconds kLongestWait{10000};

    // The index's structure record as it stands; none when it cannot be read.
    std::optional<FullTextStructure> structure();
    // Drops the empty levels every merge of the whole index leaves. Through the store's connection,
    // outside a transaction.
    void dropEmptyLevels();

private:
    using Clock = std::chrono::steady_clock;
    enum class Step { more, afterPause, done };
    // On the queue. Each chain of blocks is one wait and the merge after it; a block of an earlier
    // chain (one that a wait for the merge hurried) finds `chain_` moved on and ends.
    bool ended(quint64 chain); // an earlier chain's block, or the store closing
    void waitForPause(quint64 chain);
    void stepOn(quint64 chain);
    Step step();

    ClipStore& store_;
    std::atomic<bool> merging_{false}; // a merge is due, or a step of it queued or running
    std::atomic<qint64> pauseMilliseconds_{kPause.count()};
    // Only on the queue:
    quint64 chain_ = 0;
    bool hurried_ = false; // a wait for the merge begins it without its pause
    std::optional<Clock::time_point> lastDeletion_;
    std::optional<Clock::time_point> firstNotGathered_; // the first deletion the merge has not taken
    std::atomic<int> holding_{0};      // deletions in steps under way: they merge once, at their end
    std::atomic<quint64> deletions_{0}; // deletions this session, counted on the queue
    // The count above when the merge under way gathered its segments; none before its first step.
    // Only on the queue.
    std::optional<quint64> gathered_;
};
