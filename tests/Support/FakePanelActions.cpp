/*
 * Writes the panel's requests to `log` as text lines and answers from fields the test sets.
 * toggleSaved and deleteItems also act on the shared store, while the lookups for files and
 * applications write no log line.
 */
#include "Support/FakePanelActions.h"

#include "Store/ClipStore.h"

void FakePanelActions::paste(const ClipItem& item, std::optional<WindowId> target, bool plainText,
    std::function<void(PasteOutcome)> completion, std::function<void()> written)
{
    log << QStringLiteral("paste %1%2%3").arg(item.id, plainText ? " plain" : "",
               target ? QStringLiteral(" into %1").arg(*target) : QString());
    // `written` may be empty, and it runs before the completion even when that is held; with
    // notCopied nothing was written, so it is skipped.
    if (written && nextOutcome != PasteOutcome::notCopied)
        written();
    // A held completion gets no outcome here: the test calls it later with one of its choice.
    if (holdPastes)
        heldPastes.push_back(std::move(completion));
    else
        completion(nextOutcome);
}

void FakePanelActions::copy(const ClipItem& item)
{
    log << QStringLiteral("copy %1").arg(item.id);
}

bool FakePanelActions::open(const ClipItem& item, const std::optional<QUrl>& app)
{
    log << QStringLiteral("open %1%2").arg(item.id, app ? " with " + app->toString() : QString());
    return openAnswer;
}

void FakePanelActions::toggleSaved(const std::vector<ClipItem>& items)
{
    QStringList ids;
    // One unsaved item is enough to save the whole set: saved A and unsaved B give setSaved(true,
    // [A, B]).
    bool allSaved = true;
    for (const ClipItem& i : items) {
        ids << i.id;
        allSaved = allSaved && i.isSaved;
    }
    log << QStringLiteral("toggleSaved %1").arg(ids.join(','));
    store_->setSaved(!allSaved, ids);
}

void FakePanelActions::deleteItems(const std::vector<ClipItem>& items)
{
    QStringList ids;
    for (const ClipItem& i : items)
        ids << i.id;
    log << QStringLiteral("delete %1").arg(ids.join(','));
    deleted.push_back(ids);
    store_->deleteItems(ids);
}

std::optional<QUrl> FakePanelActions::fileURL(const ClipItem&)
{
    return file;
}

void FakePanelActions::reveal(const ClipItem&, const QUrl& f)
{
    log << QStringLiteral("reveal %1").arg(f.toString());
}

std::optional<QUrl> FakePanelActions::defaultApplication(const ClipItem&)
{
    ++applicationLookups;
    return application;
}

std::vector<QUrl> FakePanelActions::alternativeApplications(const ClipItem&)
{
    return {QUrl::fromLocalFile("/usr/share/applications/other.desktop")};
}
