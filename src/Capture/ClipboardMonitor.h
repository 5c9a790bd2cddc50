#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "Capture/CaptureRequest.h"
#include "Capture/CaptureService.h"
#include "Util/Lifetime.h"
#include "Util/SerialQueue.h"

class Pasteboard;
class PasteboardContents;
class Settings;

// Watches the clipboard and hands every new clipping to the capture service. Where the clipboard
// announces its changes (`Pasteboard::announcesChanges`: X11, a data-control offer) each change is looked
// at as it is announced, while it is still current; elsewhere a 0.35-second timer on the main thread
// compares the clipboard's change count. Cheap tests come first (capture on, not paused, changed, not
// Tavrix's own write, an application that may be captured from). Then, on the serial queue
// "app.tavrix.clipboard" whenever the clipboard can be read there, the formats are listed (a
// concealment marker stops here), the best format is read, the browser page is attached and the capture
// runs, one change after another in the order they came. So an owner that is slow, silent or huge never
// holds the interface; one that falls silent for `Pasteboard::captureSilence` has its copy skipped.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int pollIntervalMilliseconds = 350;
    // A text format larger than this holds more characters than a text item may (UTF-8 takes at most
    // four bytes for each), so it is not read past it.
    static constexpr qint64 maximumTextBytes = 4LL * CaptureService::maximumTextLength;

    // Takes the general clipboard unless another is given; what it holds now is never captured.
    ClipboardMonitor(CaptureService& capture, Settings& settings, Pasteboard* pasteboard = nullptr);
    ~ClipboardMonitor() override;

    // Starts watching: on the clipboard's notices where it gives them, else by polling (or starts the
    // interval over when already polling).
    void start();
    void stop();
    // The poll timer while polling, else none (also while watching the clipboard's notices).
    const QTimer* timer() const { return timer_.isActive() ? &timer_ : nullptr; }
    // Waits until what was handed to the capture queue so far has been dealt with.
    void finishQueuedWork();

    // Formats whose presence means the clipping must not be read at all.
    static const QStringList& concealedTypes();
    // Entries of a text/uri-list; none when any entry is no address.
    static std::optional<std::vector<QString>> uriListEntries(const QByteArray& bytes);

private:
    // Looks at the clipboard's current change, if it is a new one.
    void look();
    // Capture on, clipboard capture on and not paused.
    bool isCapturing() const;
    // A copy made while capture was off is passed over even when no poll ran before it came back on.
    void settingsChanged();
    static bool isConcealed(const QStringList& types);
    // Where the current copy came from; none when it must not be taken (an excluded application in
    // front, or one that made it). Unknown (every field absent) when nothing names its maker.
    std::optional<SourceContext> copySource() const;
    // A clipping read from `contents` for a copy that came from `source`, with the page the browser
    // named beside it; none when there is nothing to capture.
    struct Clipping {
        CaptureRequest request;
        std::optional<QString> pageAddress;
    };
    static std::optional<Clipping> readClipping(const PasteboardContents& contents, const SourceContext& source);
    // What is worth capturing; none when nothing is, and then `tooLarge` tells whether a format was
    // passed over for its size, so the user hears that the copy was not kept.
    static std::optional<CaptureRequest> readPasteboard(
        const PasteboardContents& contents, const QStringList& types, std::optional<QString>& tooLarge);
    static std::optional<QByteArray> imageData(const PasteboardContents& contents, const QString& type, bool& tooLarge);
    // The addresses the clipboard offers, as offered; none when they cannot all be read as addresses.
    static std::optional<std::vector<QString>> offeredAddresses(
        const PasteboardContents& contents, const QStringList& types);
    // On the queue: attaches the browser page and captures.
    void capture(Clipping clipping);

    CaptureService& capture_;
    Settings& settings_;
    Pasteboard& pasteboard_;
    QTimer timer_;
    QMetaObject::Connection notices_;
    qint64 lastChangeCount_;
    bool wasCapturing_ = false;
    Lifetime lifetime_; // ended first in the destructor; the queue's work checks it on its own thread
    SerialQueue contextQueue_{"app.tavrix.clipboard"};
};
