#include "Paste/Paster.h"

#include "Paste/ActionStore.h"
#include "Util/MonotonicClock.h"
#include "Platform/Accessibility.h"
#include "Platform/KeySynth.h"
#include "Platform/Pasteboard.h"
#include "Util/Log.h"
#include "Util/MainQueue.h"

#include <QMimeData>
#include <algorithm>

// One paste in progress: what it restores, how far it got, and the one completion it owes.
struct Paster::Job {
    QString itemID;
    WindowFocus::WindowId window = 0;
    PasteKey key = PasteKey::controlV;
    std::optional<Outcome> copiedOnly; // set when no keystroke is to be typed: why
    std::unique_ptr<QMimeData> objects; // the item's contents, until they are written
    std::function<void()> written;
    Snapshot snapshot;
    bool handedOver = false;
    std::shared_ptr<std::atomic<bool>> stopReading; // set when the paste stops waiting for the earlier contents
    qint64 ownChange = 0; // the clipboard's change count right after our write
    std::function<void(Outcome)> completion;
    double focusAskedAt = 0;
    double focusDeadline = 0; // set when the wait for the focus begins
    std::optional<double> modifierDeadline; // set when the wait for released modifiers begins
    QMetaObject::Connection notice;
    QMetaObject::Connection readNotice; // while the target has not yet read the item
    QMetaObject::Connection refusalNotice;
    bool image = false; // the item is pasted as an image: its outcome waits for the paste's end
    QStringList formatsRead;    // by the target, after the keystroke
    QStringList formatsRefused; // asked for by the target, but not in the item's contents
    bool waitingForFocus = false;
    double typedAt = 0;
    qint64 readsBeforeKeys = 0; // reads of the item begun before the keystroke: none of them is the paste's
    std::optional<double> lastRead; // the last read of the item that counts as the target's
    int restoreCheck = 0; // the one scheduled check for the restore that is still due
    bool restoreDone = false;
    std::optional<Outcome> outcome; // set once, when finished
};

Paster::Snapshot Paster::Snapshot::take(const PasteboardContents& contents, const MonotonicClock& clock,
    const std::atomic<bool>* stop)
{
    using Status = PasteboardRead::Status;
    Snapshot snapshot;
    for (const QString& type : contents.types()) {
        if (stop && stop->load()) {
            snapshot.complete = false;
            break;
        }
        const double start = clock.now();
        PasteboardRead answer = contents.read(type);
        switch (answer.status) {
        case Status::ok:
            snapshot.contents.emplace_back(type, std::move(answer.bytes));
            break;
        case Status::absent:
        case Status::refused:
            break; // listed but never handed over (a browser lists image/tiff and refuses it): nothing to keep
        case Status::tooLarge:
        case Status::timedOut:
            snapshot.complete = false;
            break;
        }
        if (clock.now() - start >= slowRead) {
            snapshot.complete = false;
            break;
        }
    }
    return snapshot;
}

void Paster::Snapshot::restore(Pasteboard& pasteboard) const
{
    if (contents.empty())
        return;
    pasteboard.restore(PasteboardSnapshot{contents});
}

Paster::Paster(ItemActions actions, Services services, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), services_(std::move(services))
{
}

Paster::Paster(ItemActions actions, std::function<Services()> makeServices, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), makeServices_(std::move(makeServices))
{
}

Paster::Services& Paster::services()
{
    if (!services_.pasteboard && makeServices_)
        services_ = makeServices_();
    return services_;
}

Paster::~Paster() = default;

PasteKey Paster::pasteKeyOf(std::optional<WindowFocus::WindowId> target)
{
    if (!target || !services().focus->exists(*target))
        return PasteKey::controlV;
    return choosePasteKey(services().focus->applicationOf(*target), services().desktopEntries);
}

std::unique_ptr<QMimeData> Paster::objects(const ClipItem& item, bool plainText) const
{
    if (!plainText)
        return actions_.pasteboardObjects(item);
    auto data = std::make_unique<QMimeData>();
    data->setText(item.text ? *item.text : item.ocrText ? *item.ocrText : item.displayTitle());
    return data;
}

Paster::Outcome Paster::paste(const ClipItem& item, std::optional<WindowFocus::WindowId> target, bool plainText,
    std::function<void(Outcome)> completion, std::function<void()> written)
{
    Q_ASSERT(MainQueue::isCurrent());
    Pasteboard& pasteboard = *services().pasteboard;
    auto job = std::make_shared<Job>();
    job->itemID = item.id;
    job->objects = objects(item, plainText);
    const QStringList formats = job->objects->formats();
    job->image = std::any_of(formats.begin(), formats.end(), [](const QString& f) { return f.startsWith(QLatin1String("image/")); })
        || job->objects->hasImage();
    job->completion = std::move(completion);
    job->written = std::move(written);

    // Only a typed paste puts the earlier contents back: without one they need not be read at all.
    switch (services().accessibility->access()) {
    case Accessibility::Access::granted:
    case Accessibility::Access::waylandKeyboard:
    case Accessibility::Access::portalGranted:
        if (!target || !services().focus->exists(*target)) {
            job->copiedOnly = Outcome::copiedOnly;
            break;
        }
        // Never Ctrl+V into a terminal: the program inside would get a ^V.
        job->key = pasteKeyOf(target);
        if (job->key == PasteKey::none)
            job->copiedOnly = Outcome::noPasteKey;
        break;
    case Accessibility::Access::noXTest:
    case Accessibility::Access::wayland: // the desktop lets no program type into other windows
    case Accessibility::Access::waylandConnecting:
        job->copiedOnly = Outcome::needsAccessibility;
        break;
    case Accessibility::Access::portal: // not allowed (yet) in the desktop's dialog
    case Accessibility::Access::portalRefused:
    case Accessibility::Access::portalFailed:
        job->copiedOnly = Outcome::needsPermission;
        break;
    case Accessibility::Access::otherDisplay:
        job->copiedOnly = Outcome::copiedOnly;
        break;
    }
    if (!job->copiedOnly) {
        job->window = *target;
        // An owner may pause longer than a capture waits (wl-copy did, 0.3 s and more, on a loaded
        // machine): the earlier contents would then not come back at all.
        if (std::shared_ptr<const PasteboardContents> contents = pasteboard.contentsForAnyThread(slowRead)) {
            readEarlierAside(job, std::move(contents));
            return Outcome::pasted;
        }
        job->snapshot = Snapshot::take(pasteboard, *services().clock); // Tavrix's own contents: nobody to wait for
    }
    handOver(job);
    return job->outcome.value_or(Outcome::pasted);
}

void Paster::readEarlierAside(const std::shared_ptr<Job>& job, std::shared_ptr<const PasteboardContents> contents)
{
    job->stopReading = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<MonotonicClock> clock = services().clock;
    earlierReads_.async([job, contents, clock, stop = job->stopReading, alive = lifetime_.watch(), this] {
        Snapshot snapshot = Snapshot::take(*contents, *clock, stop.get());
        const bool unread = !snapshot.complete && snapshot.contents.empty();
        if (!contents->isCurrent()) // someone copied meanwhile: what was read may be theirs
            snapshot = Snapshot{{}, false};
        MainQueue::async(alive, [this, job, unread, snapshot = std::move(snapshot)]() mutable {
            if (job->handedOver)
                return; // the wait ended first
            if (unread)
                Log::info(Log::ui(), "the earlier clipboard could not be read in time; it is not put back after the paste");
            job->snapshot = std::move(snapshot);
            handOver(job);
        });
    });
    services().clock->after(snapshotWait, this, [this, job] {
        if (job->handedOver)
            return;
        job->stopReading->store(true);
        Log::info(Log::ui(), "the earlier clipboard took too long to read; it is not put back after the paste");
        job->snapshot = Snapshot{{}, false};
        handOver(job);
    });
}

void Paster::handOver(const std::shared_ptr<Job>& job)
{
    job->handedOver = true;
    Pasteboard& pasteboard = *services().pasteboard;
    pasteboard.write(job->objects.release());
    job->ownChange = pasteboard.changeCount();
    // The X server refuses an owner whose time is older than the last change of the selection; Qt only
    // warns about it. Reporting that as copied would leave the user pasting whatever was there before.
    if (!pasteboard.ownsContents()) {
        Log::error(Log::ui(), "the clipboard did not take the item; another program holds it");
        finish(job, Outcome::notCopied);
        return;
    }
    if (const auto& store = actions_.store())
        store->touch(job->itemID);
    if (auto written = std::move(job->written))
        written();
    if (job->copiedOnly) {
        finish(job, *job->copiedOnly);
        return;
    }
    if (!services().focus->exists(job->window)) {
        finish(job, Outcome::copiedOnly); // closed while the earlier contents were read
        return;
    }
    waitForFocus(job);
}

void Paster::waitForFocus(const std::shared_ptr<Job>& job)
{
    if (!job->focusDeadline) { // a focus lost before the keystroke is waited for again, to the same end
        job->focusAskedAt = services().clock->now();
        job->focusDeadline = job->focusAskedAt + activationWait;
    }
    if (services().focus->hasFocus(job->window)) {
        waitForModifiers(job);
        return;
    }
    job->waitingForFocus = true;
    std::weak_ptr<Job> weak = job;
    job->notice = connect(services().focus.get(), &WindowFocus::activeWindowChanged, this, [this, weak] {
        if (auto job = weak.lock())
            checkFocus(job, false);
    });
    services().focus->activate(job->window);
    services().clock->after(pollInterval, this, [this, job] { checkFocus(job, true); });
}

void Paster::checkFocus(const std::shared_ptr<Job>& job, bool fromPoll)
{
    if (!job->waitingForFocus)
        return;
    if (services().focus->hasFocus(job->window)) {
        job->waitingForFocus = false;
        disconnect(job->notice);
        Log::debug(Log::ui(), "the window to paste into took the focus %.2f s after it was asked",
            services().clock->now() - job->focusAskedAt);
        waitForModifiers(job);
        return;
    }
    if (!fromPoll)
        return;
    if (services().clock->now() >= job->focusDeadline) {
        // Typing now would paste into whatever has the focus instead, possibly another application.
        job->waitingForFocus = false;
        disconnect(job->notice);
        Log::info(Log::ui(), "the window to paste into never took the focus; the item stays on the clipboard");
        finish(job, Outcome::focusNotTaken);
        return;
    }
    services().clock->after(pollInterval, this, [this, job] { checkFocus(job, true); });
}

void Paster::waitForModifiers(const std::shared_ptr<Job>& job)
{
    if (!job->modifierDeadline)
        job->modifierDeadline = services().clock->now() + modifierWait;
    if (!services().keys->modifiersHeld()) {
        typeKeystroke(job);
        return;
    }
    // A held key would turn Ctrl+V into another shortcut (Ctrl+Shift+V, Ctrl+Alt+V).
    if (services().clock->now() >= *job->modifierDeadline) {
        Log::info(Log::ui(), "modifier keys stayed down; the item stays on the clipboard");
        finish(job, Outcome::keysHeld);
        return;
    }
    services().clock->after(pollInterval, this, [this, job] { waitForModifiers(job); });
}

void Paster::typeKeystroke(const std::shared_ptr<Job>& job)
{
    if (!services().focus->hasFocus(job->window)) {
        if (services().clock->now() < job->focusDeadline) {
            waitForFocus(job); // taken away while modifiers were held: it may come back in time
            return;
        }
        Log::info(Log::ui(), "the window to paste into lost the focus; the item stays on the clipboard");
        finish(job, Outcome::focusNotTaken);
        return;
    }
    // Taken before the keys go: what began before is a clipboard watcher's or the compositor's bridge to
    // XWayland, which read each new selection at once, however late their notices arrive. (After them, a
    // quick target's read may already be counted while the compositor's answer comes back.)
    job->readsBeforeKeys = services().pasteboard->readsBegun();
    if (!services().keys->sendPaste(job->key)) {
        Log::info(Log::ui(), "the paste keys could not be typed; the item stays on the clipboard");
        finish(job, Outcome::keysNotTyped);
        return;
    }
    if (!job->image)
        finish(job, Outcome::pasted);
    awaitRead(job);
}

void Paster::awaitRead(const std::shared_ptr<Job>& job)
{
    job->typedAt = services().clock->now();
    std::weak_ptr<Job> weak = job;
    job->readNotice = connect(services().pasteboard, &Pasteboard::ownContentsRead, this,
        [this, weak](uint32_t reader, qint64 read, const QString& format) {
            auto job = weak.lock();
            if (!job || read <= job->readsBeforeKeys)
                return;
            if (!services().focus->sameProgram(job->window, reader))
                return; // another program (a clipboard manager) read it; the target may still ask
            job->lastRead = services().clock->now();
            if (!job->formatsRead.contains(format))
                job->formatsRead << format;
            Log::debug(Log::ui(), "the item was read as %s %.2f s after the keystroke", qPrintable(format),
                *job->lastRead - job->typedAt);
            restoreWhenQuiet(job);
        });
    // Only for what the log says of an image the window did not take: the formats it asked for instead.
    if (job->image)
        job->refusalNotice = connect(services().pasteboard, &Pasteboard::ownFormatRefused, this,
            [this, weak](uint32_t reader, const QString& format) {
                auto job = weak.lock();
                if (job && services().focus->sameProgram(job->window, reader) && !job->formatsRefused.contains(format))
                    job->formatsRefused << format;
            });
    restoreWhenQuiet(job);
}

void Paster::restoreWhenQuiet(const std::shared_ptr<Job>& job)
{
    if (job->restoreDone)
        return;
    const double due = job->lastRead
        ? std::min(std::max(job->typedAt + restoreFloor, *job->lastRead + readQuiet), job->typedAt + readingLimit)
        : job->typedAt + unreadWait;
    const double now = services().clock->now();
    double wait = due - now;
    // A reader still reading would drop what it read for the new contents: it finishes first.
    if (wait <= 1e-9 && services().pasteboard->readsUnderWay() && now < job->typedAt + readingLimit)
        wait = std::min(readingCheck, job->typedAt + readingLimit - now);
    if (wait <= 1e-9) {
        restoreEarlier(job, job->lastRead ? nullptr
                                          : "the window pasted into never asked for the item; the earlier clipboard is put back");
        return;
    }
    // Only the latest check counts: a read since moved the time on.
    const int check = ++job->restoreCheck;
    services().clock->after(wait, this, [this, job, check] {
        if (check == job->restoreCheck)
            restoreWhenQuiet(job);
    });
}

void Paster::restoreEarlier(const std::shared_ptr<Job>& job, const char* note)
{
    if (job->restoreDone)
        return;
    job->restoreDone = true;
    disconnect(job->readNotice);
    disconnect(job->refusalNotice);
    Pasteboard& pasteboard = *services().pasteboard;
    // Someone else wrote since (possibly the target itself): their contents stay.
    if (pasteboard.changeCount() != job->ownChange || !pasteboard.ownsContents()) {
        finish(job, Outcome::pasted);
        return;
    }
    // The image stays on the clipboard, for the user to paste where images go, as when nothing was typed.
    if (job->image && imageNotTaken(*job)) {
        finish(job, Outcome::imageNotTaken);
        return;
    }
    finish(job, Outcome::pasted);
    if (note)
        Log::info(Log::ui(), "%s", note);
    if (!job->snapshot.complete && !job->snapshot.contents.empty())
        Log::info(Log::ui(), "the earlier clipboard is put back without the formats that were too slow or too large to read");
    job->snapshot.restore(pasteboard);
}

bool Paster::imageNotTaken(const Job& job) const
{
    if (std::any_of(job.formatsRead.begin(), job.formatsRead.end(), [](const QString& f) { return f.startsWith(QLatin1String("image/")); }))
        return false;
    const QString read = job.formatsRead.isEmpty() ? QStringLiteral("nothing") : job.formatsRead.join(QLatin1String(", "));
    const QString asked = job.formatsRefused.isEmpty() ? QString()
        : QStringLiteral("; it asked for %1, which the image does not have").arg(job.formatsRefused.join(QLatin1String(", ")));
    Log::info(Log::ui(), "the window pasted into took none of the image's formats (it read %s%s); the image stays on the "
        "clipboard", qPrintable(read), qPrintable(asked));
    return true;
}

void Paster::finish(const std::shared_ptr<Job>& job, Outcome outcome)
{
    if (job->outcome)
        return;
    job->outcome = outcome;
    if (auto completion = std::move(job->completion))
        completion(outcome);
}
