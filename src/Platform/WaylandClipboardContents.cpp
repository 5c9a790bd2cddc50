/*
 * Reads one clipboard change format by format through a pipe; the flag in the shared change lets
 * one timed-out read spare every later one the wait.
 */
#include "Platform/WaylandClipboardContents.h"

#include "Platform/PipeTransfer.h"
#include "Util/Log.h"

WaylandClipboardContents::WaylandClipboardContents(
    std::shared_ptr<Change> change, std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing)
    : change_(std::move(change)), changeCount_(std::move(changeCount)), timing_(timing)
{
}

QStringList WaylandClipboardContents::types() const
{
    return change_->offer ? change_->offer->types() : QStringList();
}

PasteboardRead WaylandClipboardContents::read(const QString& type, qint64 maximumBytes) const
{
    using Status = PasteboardRead::Status;
    // Also covers a change without an offer: types() is then empty, so the offer is never null
    // below.
    if (!types().contains(type))
        return {Status::absent, {}};
    if (change_->ownerSilent)
        return {Status::timedOut, {}};
    const int fd = change_->offer->receive(type);
    if (fd < 0)
        return {Status::refused, {}};
    PasteboardRead result = PipeTransfer::readAll(fd, maximumBytes, timing_.silenceSeconds, timing_.totalSeconds);
    switch (result.status) {
    case Status::timedOut:
        // Set on a timeout alone: a format over the limit or a refused one leaves the others
        // readable.
        change_->ownerSilent = true;
        Log::info(Log::capture(), "clipboard owner did not answer in time");
        break;
    case Status::tooLarge:
        Log::info(Log::capture(), "clipboard format over the read limit skipped");
        break;
    default:
        break;
    }
    return result;
}
