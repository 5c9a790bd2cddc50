#include "Paste/Paster.h"

#include "Paste/ActionStore.h"
#include "Paste/PasteClock.h"
#include "Platform/Accessibility.h"
#include "Platform/KeySynth.h"
#include "Platform/Pasteboard.h"
#include "Util/Log.h"

#include <QMimeData>

// One paste in progress: what it restores, how far it got, and the one completion it owes.
struct Paster::Job {
    WindowFocus::WindowId window = 0;
    Snapshot snapshot;
    qint64 ownChange = 0; // the clipboard's change count right after our write
    std::function<void(Outcome)> completion;
    double focusDeadline = 0;
    std::optional<double> modifierDeadline; // set when the wait for released modifiers begins
    QMetaObject::Connection notice;
    bool waitingForFocus = false;
    std::optional<Outcome> outcome; // set once, when finished
};

Paster::Snapshot Paster::Snapshot::take(const Pasteboard& pasteboard, const PasteClock& clock)
{
    using Status = PasteboardRead::Status;
    Snapshot snapshot;
    for (const QString& type : pasteboard.types()) {
        const double start = clock.now();
        PasteboardRead answer = pasteboard.read(type);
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
    Pasteboard& pasteboard = *services().pasteboard;
    auto job = std::make_shared<Job>();
    job->snapshot = Snapshot::take(pasteboard, *services().clock);
    pasteboard.write(objects(item, plainText).release());
    job->ownChange = pasteboard.changeCount();
    job->completion = std::move(completion);
    // The X server refuses an owner whose time is older than the last change of the selection; Qt only
    // warns about it. Reporting that as copied would leave the user pasting whatever was there before.
    if (!pasteboard.ownsContents()) {
        Log::error(Log::ui(), "the clipboard did not take the item; another program holds it");
        finish(job, Outcome::notCopied);
        return *job->outcome;
    }
    if (const auto& store = actions_.store())
        store->touch(item.id);
    if (written)
        written();

    switch (services().accessibility->access()) {
    case Accessibility::Access::granted:
        break;
    case Accessibility::Access::noXTest:
        finish(job, Outcome::needsAccessibility);
        return *job->outcome;
    case Accessibility::Access::wayland:
    case Accessibility::Access::otherDisplay:
        finish(job, Outcome::copiedOnly);
        return *job->outcome;
    }
    if (!target || !services().focus->exists(*target)) {
        finish(job, Outcome::copiedOnly);
        return *job->outcome;
    }
    job->window = *target;
    waitForFocus(job);
    return job->outcome.value_or(Outcome::pasted);
}

void Paster::waitForFocus(const std::shared_ptr<Job>& job)
{
    if (services().focus->hasFocus(job->window)) {
        waitForModifiers(job);
        return;
    }
    job->waitingForFocus = true;
    job->focusDeadline = services().clock->now() + activationWait;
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
        finish(job, Outcome::copiedOnly);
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
        finish(job, Outcome::copiedOnly);
        return;
    }
    services().clock->after(pollInterval, this, [this, job] { waitForModifiers(job); });
}

void Paster::typeKeystroke(const std::shared_ptr<Job>& job)
{
    if (!services().focus->hasFocus(job->window)) {
        Log::info(Log::ui(), "the window to paste into lost the focus; the item stays on the clipboard");
        finish(job, Outcome::copiedOnly);
        return;
    }
    if (!services().keys->sendPaste()) {
        finish(job, Outcome::copiedOnly);
        return;
    }
    finish(job, Outcome::pasted);
    services().clock->after(restoreDelay, this, [this, job] {
        Pasteboard& pasteboard = *services().pasteboard;
        // Someone else wrote since (possibly the target itself): their contents stay.
        if (pasteboard.changeCount() != job->ownChange || !pasteboard.ownsContents())
            return;
        if (!job->snapshot.complete)
            Log::info(Log::ui(), "the earlier clipboard is put back without the formats that were too slow or too large to read");
        job->snapshot.restore(pasteboard);
    });
}

void Paster::finish(const std::shared_ptr<Job>& job, Outcome outcome)
{
    if (job->outcome)
        return;
    job->outcome = outcome;
    if (auto completion = std::move(job->completion))
        completion(outcome);
}
