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
    // Starts a merge a short pause from now (see kPause), unless one is under way or due, or
    // deletions in steps hold it.
    void soon();
    // Starts one when the library records one as due (a quit or a kill cut it short).
    void whenDue();
    // Deletions in steps under way hold the merge: it runs once, after their end.
    void hold() { ++holding_; }
    void release() { --holding_; }
    // Waits until the merge under way or due, if any, is done (or sees the store closing); one still
    // in its pause starts at once.
    void await();
    // How long after a deletion its merge begins.
    void setPause(std::chrono::milliseconds pause) { pauseMilliseconds_ = pause.count(); }

    // Deletions within the pause share one merge, which rewrites the whole index however little was
    // deleted: pressing Delete on item after item in the panel is one rewrite, not one a press. Short,
    // since the deleted words stay in the file until the merge is done.
    static constexpr std::chrono::milliseconds kPause{2000};

    // The index's structure record as it stands; none when it cannot be read.
    std::optional<FullTextStructure> structure();
    // Drops the empty levels every merge of the whole index leaves. Through the store's connection,
    // outside a transaction.
    void dropEmptyLevels();

private:
    void begin(); // on the queue: the merge due begins, unless it already has
    bool step(); // answers whether there is more to merge

    ClipStore& store_;
    std::atomic<bool> merging_{false}; // a merge is due, or a step of it queued or running
    std::atomic<bool> begun_{false};   // the merge due has begun its steps
    std::atomic<qint64> pauseMilliseconds_{kPause.count()};
    std::atomic<int> holding_{0};      // deletions in steps under way: they merge once, at their end
    std::atomic<quint64> deletions_{0}; // deletions this session, counted on the queue
    // The count above when the merge under way gathered its segments; none before its first step.
    // Only on the queue.
    std::optional<quint64> gathered_;
};
