#pragma once

#include "Model/ClipItem.h"
#include "Platform/DesktopApp.h"

#include <QMimeData>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ActionStore;
class ClipStore;
class Opener;

// What can be done with one clipping besides pasting it: open it (writing a temporary document first for
// text, code and images), open it with another application, reveal its file, copy it, its clipboard
// formats, pin or unpin items, delete them. Cheap to copy; main thread only. Copies go to the process's
// clipboard (`Pasteboard::general()`) as Tavrix's own writes, so they are never captured again.
class ItemActions {
public:
    // What opening an item means.
    struct OpenTarget {
        enum class Kind { location, document, application };
        Kind kind = Kind::location;
        QUrl url;         // location: the address or file; application: the desktop entry
        QString mimeType; // document: the type of the temporary document

        static OpenTarget location(const QUrl& url) { return {Kind::location, url, {}}; }
        static OpenTarget document(const QString& mimeType) { return {Kind::document, {}, mimeType}; }
        static OpenTarget application(const QUrl& url) { return {Kind::application, url, {}}; }
        // "location:<url>", "document:<mime type>", "application:<url>".
        QString describe() const;
        bool operator==(const OpenTarget&) const = default;
    };

    // One action on an address or on the item itself.
    struct Primary {
        enum class Kind { open, reveal, copy };
        Kind kind = Kind::copy;
        QUrl url; // open and reveal

        static Primary open(const QUrl& url) { return {Kind::open, url}; }
        static Primary reveal(const QUrl& url) { return {Kind::reveal, url}; }
        static Primary copy() { return {Kind::copy, {}}; }
    };

    // Over the library store (see ClipStoreActions), opening with the given opener.
    ItemActions(std::shared_ptr<ClipStore> store, std::shared_ptr<Opener> opener,
        std::function<void(const QString& relativePath)> evictThumbnail = {});
    ItemActions(std::shared_ptr<ActionStore> store, std::shared_ptr<Opener> opener);

    std::optional<OpenTarget> openTarget(const ClipItem& item) const;
    std::optional<DesktopApp> defaultApplication(const ClipItem& item) const;
    // The installed application whose desktop entry is at that address, if any.
    std::optional<DesktopApp> installedApplication(const QUrl& desktopEntry) const;
    // Other applications able to open the item: without the default one, one per display name, in
    // name order (case-insensitive, numbers by value).
    std::vector<DesktopApp> alternativeApplications(const ClipItem& item) const;
    // Hands the item to the desktop, with its default application or the given one (an application item
    // is launched itself, whatever is given). True when it was handed over; the item is then marked used.
    bool open(const ClipItem& item, const std::optional<DesktopApp>& app = std::nullopt) const;
    void perform(const Primary& action, const ClipItem& item) const;
    // The item's clipboard formats; never empty (the item's text or title at least).
    std::unique_ptr<QMimeData> pasteboardObjects(const ClipItem& item) const;
    // Unpins every item when all are pinned, else pins all; one library call.
    void toggleSaved(const std::vector<ClipItem>& items) const;
    // Evicts the items' thumbnails, then deletes all of them in one library call.
    void deleteItems(const std::vector<ClipItem>& items) const;

    // The item's file on disk: metadata "path" when that key is present, else "originalPath"; only that one
    // is tried, and only a path where something exists is an answer.
    std::optional<QUrl> fileURL(const ClipItem& item) const;
    // What a link written to the clipboard is labelled with in its rich forms (HTML, text/x-moz-url):
    // the page's own title when it is known; none (the address itself) otherwise.
    static std::optional<QString> linkLabel(const ClipItem& item, const QUrl& address);

    const std::shared_ptr<ActionStore>& store() const { return store_; }

private:
    std::optional<QString> writeOpenableCopy(const ClipItem& item) const;
    std::optional<QByteArray> blobBytes(const ClipItem& item) const;

    std::shared_ptr<ActionStore> store_;
    std::shared_ptr<Opener> opener_;
};
