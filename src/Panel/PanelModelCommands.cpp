// PanelModel: the item commands (paste, delete, reveal, open with) and the footer notices a failed paste
// or open leaves.
#include "Panel/PanelModel.h"

// The outcome arrives through the callback handed to `actions_`. Unless the paste has gone stale,
// `done` hears exactly one bool per reported outcome; `written` is passed on untouched.
void PanelModel::paste(const ClipItem& item, std::optional<PanelActions::WindowId> target, bool plainText,
    std::function<void(bool pasted)> done, std::function<bool()> isCurrent, std::function<void()> written)
{
    // The callback can outlive the model, so it carries a lifetime watch beside `this` and owns
    // its own copies of `done` and `isCurrent`.
    actions_->paste(item, target, plainText,
        [this, alive = lifetime_.watch(), target, done = std::move(done), isCurrent = std::move(isCurrent)](
            PanelActions::PasteOutcome outcome) {
        // A paste that is no longer current ends silently, with neither a notice nor a call to
        // `done`. Without an `isCurrent` the paste counts as current.
        if (isCurrent && !isCurrent())
            return;
        if (outcome == PanelActions::PasteOutcome::pasted) {
            if (done)
                done(true);
            return;
        }
        // Both the notice and the key lookup go through `this`, so the check has to cover them
        // together. `done` belongs to the callback and is told of the failure even when the model
        // is gone.
        if (alive)
            setNotice(noticeFor(outcome, actions_->pasteKeyOf(target)));
        if (done)
            done(false);
    }, std::move(written));
}

void PanelModel::deleteItem(const ClipItem& item)
{
    // Read before the deletion, while `items_` still holds the item; afterwards its position could
    // not be found.
    const int index = selectedIndex();
    // The row stands for every copy folded into it: delete them all, or they come back at the next load.
    std::vector<ClipItem> doomed{item};
    // An item with no row is deleted alone. `apply` has already taken out of `collapsed` the
    // copies that have a row of their own, so a pinned twin survives.
    if (const Row* r = row(item.id))
        doomed.insert(doomed.end(), r->collapsed.begin(), r->collapsed.end());
    actions_->deleteItems(doomed);

    // The list itself is rebuilt by the library's deletion event; only the selection moves here.
    std::vector<const ClipItem*> remaining;
    for (const ClipItem& i : items_)
        if (i.id != item.id)
            remaining.push_back(&i);
    // The item that moves up into the freed place is selected, or the new last one at the end.
    // With A, B, C and B selected, deleting B gives index 1 of A, C, so C; deleting a selected C
    // gives min(2, 1) = 1, so B. The empty case comes first because `size() - 1` would wrap
    // around.
    if (remaining.empty())
        setSelectedID(std::nullopt);
    else
        setSelectedID(remaining[std::min(size_t(index), remaining.size() - 1)]->id);
}

void PanelModel::reveal(const ClipItem& item)
{
    // An item without a file URL is passed over without a notice.
    if (auto url = actions_->fileURL(item))
        actions_->reveal(item, *url);
}

bool PanelModel::open(const ClipItem& item, const std::optional<QUrl>& application)
{
    const bool handedOver = actions_->open(item, application);
    if (!handedOver)
        setNotice(openFailedNotice());
    return handedOver;
}

// Keeps the answer for one item, the last asked about, so repeated calls for it don't look up
// applications again.
std::optional<OpenOptions> PanelModel::openOptions(const ClipItem& item)
{
    if (openOptionsCache_ && openOptionsCache_->first == item.id)
        return openOptionsCache_->second;
    std::optional<OpenOptions> result;
    // Without a default application the result stays empty, and the alternatives are not asked
    // for.
    if (auto primary = actions_->defaultApplication(item)) {
        result = OpenOptions{*primary, actions_->alternativeApplications(item), item.kind == ItemKind::app,
            item.kind == ItemKind::file && actions_->fileURL(item).has_value()};
    }
    // An empty result is stored too: the outer optional says whether anything is cached, the inner
    // one whether the item can be opened.
    openOptionsCache_ = std::make_pair(item.id, result);
    return result;
}

// The signal goes out even when the text is the same as before, and `nullopt` takes the notice
// away.
void PanelModel::setNotice(const std::optional<QString>& text)
{
    notice_ = text;
    Q_EMIT noticeChanged();
}

QString PanelModel::needsAccessibilityNotice(PasteKey key)
{
    // The key name is filled in after translation, so a translation can put %1 wherever its word
    // order needs it.
    return tr("Copied — automatic paste isn't available here; press %1").arg(pasteKeyName(key));
}

QString PanelModel::needsPermissionNotice(PasteKey key)
{
    return tr("Copied — allow automatic paste in Settings; press %1").arg(pasteKeyName(key));
}

QString PanelModel::openFailedNotice()
{
    return tr("Couldn't open — no application took this item");
}

QString PanelModel::copiedOnlyNotice(PasteKey key)
{
    return tr("Copied — there's no window to paste into; press %1 where you want it").arg(pasteKeyName(key));
}

QString PanelModel::focusNotTakenNotice(PasteKey key)
{
    return tr("Copied — the window didn't take the keyboard in time; press %1 in it").arg(pasteKeyName(key));
}

QString PanelModel::keysHeldNotice(PasteKey key)
{
    return tr("Copied — keys were still held down; press %1 where you want it").arg(pasteKeyName(key));
}

QString PanelModel::keysNotTypedNotice(PasteKey key)
{
    return tr("Copied — the paste keys couldn't be typed; press %1 where you want it").arg(pasteKeyName(key));
}

QString PanelModel::noPasteKeyNotice()
{
    return tr("Copied — this terminal has no key that pastes the clipboard");
}

QString PanelModel::imageNotTakenNotice()
{
    return tr("Copied — this window didn't take the image; it may accept only text");
}

QString PanelModel::notCopiedNotice()
{
    // The only paste notice that doesn't begin with "Copied": the clipboard lacks the item, so
    // naming a key to press would mislead.
    return tr("Not copied — another program holds the clipboard; try again");
}

QString PanelModel::noticeFor(PanelActions::PasteOutcome outcome, PasteKey key)
{
    switch (outcome) {
    case PanelActions::PasteOutcome::needsAccessibility: return needsAccessibilityNotice(key);
    case PanelActions::PasteOutcome::needsPermission: return needsPermissionNotice(key);
    case PanelActions::PasteOutcome::notCopied: return notCopiedNotice();
    case PanelActions::PasteOutcome::noPasteKey: return noPasteKeyNotice();
    case PanelActions::PasteOutcome::imageNotTaken: return imageNotTakenNotice();
    case PanelActions::PasteOutcome::focusNotTaken: return focusNotTakenNotice(key);
    case PanelActions::PasteOutcome::keysHeld: return keysHeldNotice(key);
    case PanelActions::PasteOutcome::keysNotTyped: return keysNotTypedNotice(key);
    // `paste` returns before asking for a notice on `pasted`, so from there only `copiedOnly`
    // comes this way to the final return.
    case PanelActions::PasteOutcome::pasted:
    case PanelActions::PasteOutcome::copiedOnly: break;
    }
    return copiedOnlyNotice(key);
}
