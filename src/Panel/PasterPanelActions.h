/*
 * Declares the adapter that lets the panel work against PanelActions alone, with a shared paster
 * as its only state.
 */
#pragma once

#include <memory>

#include "Panel/PanelActions.h"

// Forward declarations are enough here, because the class only holds a shared pointer to one and
// returns a reference to the other.
class Paster;
class ItemActions;

// The panel's actions carried out by the paster and its item actions over the library.
class PasterPanelActions final : public PanelActions {
public:
    explicit PasterPanelActions(std::shared_ptr<Paster> paster);

    void paste(const ClipItem& item, std::optional<WindowId> target, bool plainText,
        std::function<void(PasteOutcome)> completion, std::function<void()> written) override;
    PasteKey pasteKeyOf(std::optional<WindowId> target) override;
    void copy(const ClipItem& item) override;
    // False also when the given application cannot be found; the item is then not opened.
    bool open(const ClipItem& item, const std::optional<QUrl>& application) override;
    void toggleSaved(const std::vector<ClipItem>& items) override;
    void deleteItems(const std::vector<ClipItem>& items) override;
    std::optional<QUrl> fileURL(const ClipItem& item) override;
    void reveal(const ClipItem& item, const QUrl& file) override;
    std::optional<QUrl> defaultApplication(const ClipItem& item) override;
    std::vector<QUrl> alternativeApplications(const ClipItem& item) override;

private:
    // Asks the paster on each call; no reference is cached.
    const ItemActions& actions() const;

    std::shared_ptr<Paster> paster_;
};
