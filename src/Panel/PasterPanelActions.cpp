/*
 * Adapts the panel's commands to the paster and its item actions. Pasting goes to the Paster, and
 * its outcome is translated into the panel's own enum; the other item commands go through
 * actions(). Applications cross this boundary as URLs: the queries reduce each DesktopApp to its
 * url(), and open() looks the entry up again from that URL.
 */
#include "Panel/PasterPanelActions.h"

#include "Paste/Paster.h"

// The paster must not be null: the methods dereference it without a check.
PasterPanelActions::PasterPanelActions(std::shared_ptr<Paster> paster) : paster_(std::move(paster)) {}

const ItemActions& PasterPanelActions::actions() const
{
    return paster_->actions();
}

void PasterPanelActions::paste(const ClipItem& item, std::optional<WindowId> target, bool plainText,
    std::function<void(PasteOutcome)> completion, std::function<void()> written)
{
    // The completion must be callable, as it is invoked unchecked. It is moved into the handler
    // because the outcome may arrive after this method has returned.
    paster_->paste(item, target, plainText, [completion = std::move(completion)](Paster::Outcome outcome) {
        // Without a default case, compiler warnings can point to an outcome that has no
        // translation yet; such an outcome would leave the completion uncalled.
        switch (outcome) {
        case Paster::Outcome::pasted: completion(PasteOutcome::pasted); break;
        case Paster::Outcome::needsAccessibility: completion(PasteOutcome::needsAccessibility); break;
        case Paster::Outcome::needsPermission: completion(PasteOutcome::needsPermission); break;
        case Paster::Outcome::copiedOnly: completion(PasteOutcome::copiedOnly); break;
        case Paster::Outcome::focusNotTaken: completion(PasteOutcome::focusNotTaken); break;
        case Paster::Outcome::keysHeld: completion(PasteOutcome::keysHeld); break;
        case Paster::Outcome::keysNotTyped: completion(PasteOutcome::keysNotTyped); break;
        case Paster::Outcome::noPasteKey: completion(PasteOutcome::noPasteKey); break;
        case Paster::Outcome::imageNotTaken: completion(PasteOutcome::imageNotTaken); break;
        case Paster::Outcome::notCopied: completion(PasteOutcome::notCopied); break;
        }
    }, std::move(written));
}

PasteKey PasterPanelActions::pasteKeyOf(std::optional<WindowId> target)
{
    return paster_->pasteKeyOf(target);
}

void PasterPanelActions::copy(const ClipItem& item)
{
    actions().perform(ItemActions::Primary::copy(), item);
}

bool PasterPanelActions::open(const ClipItem& item, const std::optional<QUrl>& application)
{
    // The open-with choices name applications by their desktop entry; find the entry among them again,
    // else among the installed ones: a chosen application is never silently replaced by the default.
    std::optional<DesktopApp> chosen;
    // Without an application, chosen stays empty and is passed on that way.
    if (application) {
        std::vector<DesktopApp> candidates = actions().alternativeApplications(item);
        // The default is queried separately and placed first, so a choice of the default is found
        // even if the alternatives leave it out.
        if (auto fallback = actions().defaultApplication(item))
            candidates.insert(candidates.begin(), *fallback);
        for (const DesktopApp& app : candidates)
            if (app.url() == *application) {
                chosen = app;
                break;
            }
        if (!chosen)
            chosen = actions().installedApplication(*application);
        // The URL matches neither a candidate nor an installed application, so nothing is opened
        // and the caller learns of it through false.
        if (!chosen)
            return false;
    }
    return actions().open(item, chosen);
}

void PasterPanelActions::toggleSaved(const std::vector<ClipItem>& items)
{
    actions().toggleSaved(items);
}

void PasterPanelActions::deleteItems(const std::vector<ClipItem>& items)
{
    actions().deleteItems(items);
}

std::optional<QUrl> PasterPanelActions::fileURL(const ClipItem& item)
{
    return actions().fileURL(item);
}

void PasterPanelActions::reveal(const ClipItem& item, const QUrl& file)
{
    actions().perform(ItemActions::Primary::reveal(file), item);
}

std::optional<QUrl> PasterPanelActions::defaultApplication(const ClipItem& item)
{
    if (auto app = actions().defaultApplication(item))
        return app->url();
    return std::nullopt;
}

// Keeps the order given by the item actions and does not add the default, which has its own query.
// The URLs must stay exactly as url() returns them, since open() compares them for equality.
std::vector<QUrl> PasterPanelActions::alternativeApplications(const ClipItem& item)
{
    std::vector<QUrl> urls;
    for (const DesktopApp& app : actions().alternativeApplications(item))
        urls.push_back(app.url());
    return urls;
}
