#pragma once

#include <atomic>
#include <memory>

#include "Platform/PasteboardContents.h"

// Another program's clipboard contents for one change, read from any thread with bounded time and size.
// Once the owner has fallen silent, nothing more is asked of it for that change, by this reading or by
// any other of the same change.
class ClipboardChangeContents : public PasteboardContents {
public:
    // What every reading of one change shares.
    struct Change {
        explicit Change(qint64 count) : count(count) {}
        const qint64 count;
        std::atomic<bool> ownerSilent{false};
    };
    struct Timing {
        double silenceSeconds; // longest wait for the owner's next piece
        double totalSeconds;   // longest read of one format
    };

    bool isCurrent() const override { return changeCount_->load() == change_->count; }
    bool ownerTimedOut() const override { return change_->ownerSilent.load(); }

protected:
    ClipboardChangeContents(std::shared_ptr<Change> change, std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing);

    // One read's answer, as the change keeps it: a silent owner is not asked again, and both a silence
    // and a format over the limit are logged.
    PasteboardRead noted(PasteboardRead answer) const;
    // Marks the owner silent for the whole change and logs `what` it failed to do.
    void noteSilence(const char* what) const;

    const std::shared_ptr<Change> change_;
    const std::shared_ptr<const std::atomic<qint64>> changeCount_;
    const Timing timing_;
};
