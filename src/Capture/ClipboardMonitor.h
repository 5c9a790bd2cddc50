#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "Capture/CaptureRequest.h"
#include "Util/SerialQueue.h"

class CaptureService;
class Pasteboard;
class QTimer;
class Settings;

// Watches the clipboard and hands every new clipping to the capture service. A 0.35-second timer on the
// main thread compares the clipboard's change count; cheap tests come first (capture on, not paused,
// changed, no concealment marker, not Tavrix's own write, an application that may be captured from),
// then the best format is read and the request goes to the serial queue "app.tavrix.clipboard", where
// the browser page is attached and the capture runs.
class ClipboardMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int pollIntervalMilliseconds = 350;

    // Takes the general clipboard unless another is given; what it holds now is never captured.
    ClipboardMonitor(CaptureService& capture, Settings& settings, Pasteboard* pasteboard = nullptr);
    ~ClipboardMonitor() override;

    void start();
    void stop();
    // The poll timer while running, else none.
    const QTimer* timer() const { return timer_; }

    // Formats whose presence means the clipping must not be read at all.
    static const QStringList& concealedTypes();
    // Entries of a text/uri-list; none when any entry is no address.
    static std::optional<std::vector<QString>> uriListEntries(const QByteArray& bytes);

private:
    void poll();
    // Capture on, clipboard capture on and not paused.
    bool isCapturing() const;
    // A copy made while capture was off is passed over even when no poll ran before it came back on.
    void settingsChanged();
    static bool isConcealed(const QStringList& types);
    std::optional<CaptureRequest> readPasteboard(const QStringList& types) const;
    std::optional<QByteArray> imageData(const QString& type) const;
    // The addresses the clipboard offers, as offered; none when they cannot all be read as addresses.
    std::optional<std::vector<QString>> offeredAddresses(const QStringList& types) const;

    CaptureService& capture_;
    Settings& settings_;
    Pasteboard& pasteboard_;
    QTimer* timer_ = nullptr;
    qint64 lastChangeCount_;
    bool wasCapturing_ = false;
    std::shared_ptr<std::atomic<bool>> alive_;
    SerialQueue contextQueue_{"app.tavrix.clipboard"};
};
