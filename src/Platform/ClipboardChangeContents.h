#pragma once

#include <atomic>
#include <memory>

#include "Platform/PasteboardContents.h"

// Another program's clipboard contents for one change, read from any thread with bounded time and size.
// Once the owner has fallen silent, nothing more is asked of it for that change, by this reading or by
// any other of the same change that would wait no longer for it.
class ClipboardChangeContents : public PasteboardContents {
public:
    // What every reading of one change shares.
    struct Change {
        explicit Change(qint64 count) : count(count) {}
        const qint64 count;
        // The longest wait for its next piece that the owner let pass, in seconds; 0 while it answered.
        std::atomic<double> silentWithin{0};
    };
    struct Timing {
        double silenceSeconds; // longest wait for the owner's next piece
        double totalSeconds;   // longest read of one format
        // A reading off the main thread asks an owner found silent once more when it waits longer than
        // the reading that found it (the earlier contents a paste puts back); the main thread's is never
        // held up by it again.
        bool offMainThread = false;
    };

    bool isCurrent() const override { return changeCount_->load() == change_->count; }
    bool ownerTimedOut() const override { return change_->silentWithin.load() > 0; }

protected:
    ClipboardChangeContents(std::shared_ptr<Change> change, std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing);

    // One read's answer, as the change keeps it: a silent owner is not asked again, and both a silence
    // and a format over the limit are logged.
    PasteboardRead noted(PasteboardRead answer) const;
    // Marks the owner silent for the whole change and logs `what` it failed to do.
    void noteSilence(const char* what) const;
    // Whether the owner was found silent, by a reading that waited at least as long as this one where this
    // one may ask again.
    bool ownerFoundSilent() const
    {
        const double within = change_->silentWithin.load();
        return within > 0 && (!timing_.offMainThread || within >= timing_.silenceSeconds);
    }

    const std::shared_ptr<Change> change_;
    const std::shared_ptr<const std::atomic<qint64>> changeCount_;
    const Timing timing_;
};
