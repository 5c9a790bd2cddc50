#pragma once

#include "Paste/ActionStore.h"

#include <functional>
#include <memory>

class ClipStore;

// The library store and the display-thumbnail cache as the item actions and the paster use them.
// Pinning, marking used and deleting are handed to the library's connection without waiting for it
// (they come from the panel, on the main thread); what is read from the store after them sees them.
// Store errors are logged and dropped: the store's change events tell the panel what happened.
class ClipStoreActions final : public ActionStore {
public:
    // Drops the display cache's thumbnail of a file the actions changed; the panel passes its cache's.
    using ThumbnailEviction = std::function<void(const QString& relativePath)>;

    explicit ClipStoreActions(std::shared_ptr<ClipStore> store, ThumbnailEviction evictThumbnail = {});
    ~ClipStoreActions() override; // after the writes handed over have run

    void touch(const QString& id) override;
    void setSaved(bool saved, const QStringList& ids) override;
    void deleteItems(const QStringList& ids) override;
    std::optional<QString> resolve(const QString& relativePath) const override;
    void evictThumbnail(const QString& relativePath) override;

    const std::shared_ptr<ClipStore>& store() const { return store_; }

private:
    std::shared_ptr<ClipStore> store_;
    ThumbnailEviction evictThumbnail_;
};
