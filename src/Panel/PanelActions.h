#pragma once

#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Model/ClipItem.h"
#include "Platform/PasteKey.h"

// What the panel asks of pasting and of the item actions. The paster and the item actions stand behind
// it in the application; tests put a fake here.
class PanelActions {
public:
    enum class PasteOutcome {
        pasted, needsAccessibility, needsPermission, copiedOnly, focusNotTaken, keysHeld, keysNotTyped, noPasteKey,
        imageNotTaken, notCopied
    };
    using WindowId = uint32_t; // the window that was in front at the summon

    virtual ~PanelActions() = default;

    // Writes the item to the clipboard and pastes it into `target`; `completion` runs exactly once, on the
    // main thread, with the final outcome. `written` runs once the clipboard holds the item, before the
    // target gets the keyboard back; never when the clipboard did not take it (`notCopied`).
    virtual void paste(const ClipItem& item, std::optional<WindowId> target, bool plainText,
        std::function<void(PasteOutcome)> completion, std::function<void()> written) = 0;
    // Puts the item on the clipboard and marks it used.
    // The keys that paste into `target` (Ctrl+Shift+V in a terminal), for the notices that ask the user
    // to press them; Ctrl+V when nothing tells.
    virtual PasteKey pasteKeyOf(std::optional<WindowId> target) { (void)target; return PasteKey::controlV; }
    virtual void copy(const ClipItem& item) = 0;
    // Opens the item with its default application or the given one; true when it was handed over.
    virtual bool open(const ClipItem& item, const std::optional<QUrl>& application) = 0;
    // Pins every item unless all are pinned, then unpins all.
    virtual void toggleSaved(const std::vector<ClipItem>& items) = 0;
    // Deletes every item (and their cached thumbnails) in one library call.
    virtual void deleteItems(const std::vector<ClipItem>& items) = 0;
    // The item's file when it has one that exists.
    virtual std::optional<QUrl> fileURL(const ClipItem& item) = 0;
    // Shows the item's file in the file manager and marks the item used.
    virtual void reveal(const ClipItem& item, const QUrl& file) = 0;
    // The desktop entry (a file URL) that opens the item by default, and the others that can.
    virtual std::optional<QUrl> defaultApplication(const ClipItem& item) = 0;
    virtual std::vector<QUrl> alternativeApplications(const ClipItem& item) = 0;
};
