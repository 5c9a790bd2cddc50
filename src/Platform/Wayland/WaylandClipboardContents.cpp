/*
 * Answers which formats one clipboard offer has and reads one of them through a pipe, giving each
 * kind of failure its own status.
 */
#include "Platform/Wayland/WaylandClipboardContents.h"

#include "Platform/Wayland/PipeTransfer.h"

WaylandClipboardContents::WaylandClipboardContents(
    std::shared_ptr<Change> change, std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing)
    : ClipboardChangeContents(change, std::move(changeCount), timing), offer_(change->offer)
{
}

QStringList WaylandClipboardContents::types() const
{
    return offer_ ? offer_->types() : QStringList();
}

PasteboardRead WaylandClipboardContents::read(const QString& type, qint64 maximumBytes) const
{
    using Status = PasteboardRead::Status;
    // Without an offer the list is empty, so this also keeps a null offer_ from being used below.
    if (!types().contains(type))
        return {Status::absent, {}};
    // Answered before any pipe is opened, so no further timeout is spent.
    if (ownerFoundSilent())
        return {Status::timedOut, {}};
    const int fd = offer_->receive(type);
    if (fd < 0)
        return {Status::refused, {}};
    return noted(PipeTransfer::readAll(fd, maximumBytes, timing_.silenceSeconds, timing_.totalSeconds));
}
