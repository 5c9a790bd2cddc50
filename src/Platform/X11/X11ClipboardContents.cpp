/*
 * Presents another X client's clipboard, for one change, as MIME types that can be read. The first
 * call that needs the offered formats asks the owner for its targets and caches a map from MIME
 * name to target; later calls work from that map. A read looks up the target, fetches it through
 * the shared reader and translates the reader's status for the caller. Before either kind of trip
 * to the owner, ownerFoundSilent() is consulted, so a known silent owner is not waited for again.
 */
#include "Platform/X11/X11ClipboardContents.h"

#include "Platform/X11/X11SelectionReader.h"
#include "Util/Log.h"

namespace {

// Targets that describe the selection protocol rather than the contents.
bool isProtocolTarget(const QString& name)
{
    static const QStringList names = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INCR",
        "INSERT_SELECTION", "INSERT_PROPERTY", "_QT_SELECTION", "CLIPBOARD_MANAGER"};
    return names.contains(name);
}

} // namespace

X11ClipboardContents::X11ClipboardContents(std::shared_ptr<X11SelectionReader> reader, std::shared_ptr<Change> change,
    std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing)
    : ClipboardChangeContents(std::move(change), std::move(changeCount), timing), reader_(std::move(reader))
{
}

const X11ClipboardContents::Offer& X11ClipboardContents::offer() const
{
    // Held during the whole request, so threads that arrive together wait for one answer instead
    // of each asking. Once filled, the offer is not changed, so the returned reference can be used
    // after the lock is released.
    std::lock_guard lock(mutex_);
    if (offer_)
        return *offer_;
    // Stored before asking: a silent or failing owner leaves an empty offer that is not requested
    // again. types() is then empty and read() answers absent.
    offer_.emplace();
    if (ownerFoundSilent())
        return *offer_;
    const X11SelectionReader::Targets offered
        = reader_->targets({maximumReadBytes, timing_.silenceSeconds, timing_.totalSeconds});
    if (offered.status == X11SelectionReader::Status::timedOut)
        noteSilence("list its formats");
    Offer& o = *offer_;
    // The first target for a MIME name wins. If the owner offers text/plain itself, the
    // UTF8_STRING alias below does not replace it.
    auto add = [&](const QString& mime, const QString& target) {
        if (!o.targets.contains(mime)) {
            o.targets.insert(mime, target);
            o.types.append(mime);
        }
    };
    for (const QString& name : offered.names) {
        if (!isProtocolTarget(name))
            add(name, name);
    }
    // Text offered only under the X name for UTF-8 appears under its MIME names, as Qt shows it. STRING
    // keeps its own name: it is Latin-1.
    if (offered.names.contains("UTF8_STRING")) {
        add("text/plain;charset=utf-8", "UTF8_STRING");
        add("text/plain", "UTF8_STRING");
    }
    return o;
}

QString X11ClipboardContents::ownerName(const QString& type) const
{
    return offer().targets.value(type, type);
}

QStringList X11ClipboardContents::types() const
{
    return offer().types;
}

PasteboardRead X11ClipboardContents::read(const QString& type, qint64 maximumBytes) const
{
    using Status = PasteboardRead::Status;
    const auto& targets = offer().targets;
    const auto it = targets.constFind(type);
    if (it == targets.constEnd())
        return {Status::absent, {}};
    // Checked again because the offer may have been cached before the owner fell silent.
    if (ownerFoundSilent())
        return {Status::timedOut, {}};
    X11SelectionReader::Result result
        = reader_->read(*it, {maximumBytes, timing_.silenceSeconds, timing_.totalSeconds});
    switch (result.status) {
    case X11SelectionReader::Status::ok:
        // Text asked for and answered as a number, a list of atoms or a picture is no text.
        if (isTextType(type) && !isTextType(QString::fromLatin1(result.type))) {
            Log::info(Log::capture(), "clipboard owner answered a text format with another kind of data");
            return {Status::refused, {}};
        }
        return {Status::ok, std::move(result.bytes)};
    case X11SelectionReader::Status::timedOut:
        return noted({Status::timedOut, {}});
    case X11SelectionReader::Status::tooLarge:
        return noted({Status::tooLarge, {}});
    case X11SelectionReader::Status::absent:
        return {Status::absent, {}};
    // Callers see a broken transfer and a refusal by the owner as the same status.
    case X11SelectionReader::Status::refused:
    case X11SelectionReader::Status::failed:
        break;
    }
    return {Status::refused, {}};
}
