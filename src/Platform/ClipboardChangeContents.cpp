/*
 * Records how reads of one clipboard change fail: a timeout marks the owner silent for the
 * readings sharing that change, an oversized format is only logged.
 */
#include "Platform/ClipboardChangeContents.h"

#include "Util/Log.h"

ClipboardChangeContents::ClipboardChangeContents(
    std::shared_ptr<Change> change, std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing)
    : change_(std::move(change)), changeCount_(std::move(changeCount)), timing_(timing)
{
}

PasteboardRead ClipboardChangeContents::noted(PasteboardRead answer) const
{
    switch (answer.status) {
    case PasteboardRead::Status::timedOut:
        noteSilence("answer");
        break;
    case PasteboardRead::Status::tooLarge:
        Log::info(Log::capture(), "clipboard format over the read limit skipped");
        break;
    default:
        break;
    }
    return answer;
}

void ClipboardChangeContents::noteSilence(const char* what) const
{
    double seen = change_->silentWithin.load();
    // Raises the shared wait, never lowers it: with 1 s stored, a 2 s reading makes it 2 and a 0.5
    // s one leaves it. A failed exchange reloads `seen`, so a larger value from another thread
    // ends the loop.
    while (seen < timing_.silenceSeconds && !change_->silentWithin.compare_exchange_weak(seen, timing_.silenceSeconds)) {
    }
    Log::info(Log::capture(), "clipboard owner did not %s in time", what);
}
