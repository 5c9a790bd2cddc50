#pragma once

#include <QStringList>
#include <memory>

#include "Panel/PanelActions.h"

class ClipStore;

// Records what the panel asks for. Deleting and pinning go to a real store, so its change events rebuild
// the panel's list as in the application; pasting answers `nextOutcome`.
class FakePanelActions : public PanelActions {
public:
    explicit FakePanelActions(std::shared_ptr<ClipStore> store) : store_(std::move(store)) {}

    void paste(const ClipItem& item, std::optional<WindowId> target, bool plainText,
        std::function<void(PasteOutcome)> completion, std::function<void()> written) override;
    PasteKey pasteKeyOf(std::optional<WindowId>) override { return pasteKey; }
    void copy(const ClipItem& item) override;
    bool open(const ClipItem& item, const std::optional<QUrl>& application) override;
    void toggleSaved(const std::vector<ClipItem>& items) override;
    void deleteItems(const std::vector<ClipItem>& items) override;
    std::optional<QUrl> fileURL(const ClipItem& item) override;
    void reveal(const ClipItem& item, const QUrl& file) override;
    std::optional<QUrl> defaultApplication(const ClipItem& item) override;
    std::vector<QUrl> alternativeApplications(const ClipItem& item) override;

    PasteOutcome nextOutcome = PasteOutcome::pasted;
    PasteKey pasteKey = PasteKey::controlV; // what the window pasted into takes
    bool holdPastes = false; // keep completions in `heldPastes` instead of answering at once
    std::vector<std::function<void(PasteOutcome)>> heldPastes;
    bool openAnswer = true;
    std::optional<QUrl> file;        // what fileURL answers
    std::optional<QUrl> application; // what defaultApplication answers

    QStringList log;                 // one line per call, e.g. "paste <id> plain"
    std::vector<QStringList> deleted; // ids of each deleteItems call
    int applicationLookups = 0;

private:
    std::shared_ptr<ClipStore> store_;
};
