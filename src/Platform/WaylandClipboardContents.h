#pragma once

#include <atomic>
#include <memory>

#include "Platform/PasteboardContents.h"
#include "Platform/WaylandClipboard.h"

// One Wayland selection's contents, read from any thread with bounded time and size, over a pipe per
// format. Once the owner has fallen silent, nothing more is asked of it for that change, by this
// reading or by any other of the same change.
class WaylandClipboardContents : public PasteboardContents {
public:
    // What every reading of one change shares.
    struct Change {
        Change(qint64 count, std::shared_ptr<const WaylandClipboard::Offer> offer) : count(count), offer(std::move(offer)) {}
        const qint64 count;
        const std::shared_ptr<const WaylandClipboard::Offer> offer;
        std::atomic<bool> ownerSilent{false};
    };
    struct Timing {
        double silenceSeconds; // longest wait for the owner's next piece
        double totalSeconds;   // longest read of one format
    };

    WaylandClipboardContents(std::shared_ptr<Change> change, std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing);

    QStringList types() const override;
    PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const override;
    bool isCurrent() const override { return changeCount_->load() == change_->count; }
    bool ownerTimedOut() const override { return change_->ownerSilent.load(); }

private:
    std::shared_ptr<Change> change_;
    std::shared_ptr<const std::atomic<qint64>> changeCount_;
    Timing timing_;
};
