#pragma once

#include <memory>

#include "Platform/ClipboardChangeContents.h"
#include "Platform/Wayland/WaylandClipboard.h"

// One Wayland selection's contents, read over a pipe per format.
class WaylandClipboardContents : public ClipboardChangeContents {
public:
    // What every reading of one change shares, with the offer it was announced with.
    struct Change : ClipboardChangeContents::Change {
        Change(qint64 count, std::shared_ptr<const WaylandClipboard::Offer> offer)
            : ClipboardChangeContents::Change(count), offer(std::move(offer))
        {
        }
        const std::shared_ptr<const WaylandClipboard::Offer> offer;
    };

    WaylandClipboardContents(std::shared_ptr<Change> change, std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing);

    QStringList types() const override;
    PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const override;
    // Each offer is an object of its own that reads its own selection, or nothing once the compositor
    // let it go: whatever a read answers is this change's, however many came after it.
    bool isCurrent() const override { return true; }

private:
    std::shared_ptr<const WaylandClipboard::Offer> offer_;
};
