#pragma once

#include <QByteArray>
#include <QSize>
#include <functional>
#include <optional>

#include "Capture/CaptureRequest.h"
#include "Capture/CopiedFile.h"
#include "Model/ClipItem.h"
#include "Store/PendingCopies.h"

class ClipStore;
class Settings;

// Turns one capture request into a stored item: capture gate, classification, payload file and content
// hash, the 90-second repeat window, insert, hand-off to enrichment, announcement. One per store.
class CaptureService {
public:
    static constexpr double repeatWindow = 90;
    static constexpr int maximumTextLength = 1'999'999;       // user-perceived characters
    static constexpr qint64 maximumImageFileBytes = 67'108'863; // larger image files stay file items

    // Copies the library could not take at once are stored by the store later (ClipStore::storeOrKeepAside);
    // those are handed on and announced then, as a copy stored at once is.
    CaptureService(ClipStore& store, Settings& settings);
    ~CaptureService();
    CaptureService(const CaptureService&) = delete;
    CaptureService& operator=(const CaptureService&) = delete;

    // How a copied file is looked at, and how long a capture waits for that before it keeps the file by
    // its path alone; set once before captures start.
    CopiedFile::Inspector inspectFile = &CopiedFile::inspect;
    double fileCheckSeconds = 5;

    // Called on the capturing thread with every newly stored item (on the library's queue for one kept
    // aside and stored later); set once before captures start.
    std::function<void(const ClipItem&)> enricher;

    // The stored item; for an explicit request meeting a recent unpinned twin, that twin now pinned (as
    // stored, with whatever enrichment wrote to it meanwhile); otherwise none. Runs on the caller's thread and never throws.
    std::optional<ClipItem> captureSynchronously(const CaptureRequest& request);

    // The words that tell the user a text copy was too long to keep (as a cause of CaptureNotifier's).
    static QString textTooLongNotice();

    // Width and height from the image header; none when the bytes are no readable image.
    static std::optional<QSize> pixelSize(const QByteArray& bytes);
    // The file extension for image bytes: the type's own, else from the bytes' signature, else "png".
    static QString imageExtension(const QByteArray& bytes, const std::optional<QString>& uti);

private:
    // Pins the stored twin in one read-and-write, so an enrichment write-back made since the twin was
    // read is kept; answers the stored item, or the twin pinned when the write fails or the row went.
    ClipItem pin(ClipItem twin);
    // The copy as the library is to keep it: an image with its bytes, which the store writes to its
    // content file with the row.
    std::optional<PendingCopy> build(const CaptureRequest& request);
    std::optional<ClipItem> buildText(const QString& copied, const CaptureRequest& request);
    PendingCopy buildImage(const QByteArray& bytes, const CaptureRequest& request);
    PendingCopy buildFile(const QUrl& fileURL, const CaptureRequest& request);
    void handOn(const ClipItem& stored);
    ClipItem newItem(ItemKind kind, const CaptureRequest& request) const;

    ClipStore& store_;
    Settings& settings_;
};
