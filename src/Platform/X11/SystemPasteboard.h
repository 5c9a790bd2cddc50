#pragma once

#include <memory>

#include "Platform/Pasteboard.h"
#include "Platform/X11/X11ClipboardContents.h"

class X11ClipboardRequests;
class X11SelectionReader;

// The clipboard through QClipboard (mode Clipboard only). Writes go through Qt; another application's
// contents are read over a connection of our own with bounded time and size, so an owner that is slow,
// silent, vanishing or huge never holds the main thread longer than `transferTimeout`, and a capture
// reads them off the main thread altogether.
// Without an X server (Qt's offscreen platform) every read goes through QClipboard.
class SystemPasteboard : public Pasteboard {
    Q_OBJECT
public:
    explicit SystemPasteboard(QObject* parent = nullptr);
    ~SystemPasteboard() override;

    QStringList types() const override;
    PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const override;
    bool announcesChanges() const override;
    bool ownsContents() const override;
    std::shared_ptr<const PasteboardContents> contentsForAnyThread(double silenceSeconds = captureSilence) const override;

protected:
    void setContents(QMimeData* contents) override;

private:
    bool readsLocally() const;
    // Another client asked for our contents in `target`.
    void noteRequest(uint32_t requestor, const QByteArray& target);
    // What every reading of the current change shares; renewed when the clipboard changes.
    std::shared_ptr<X11ClipboardContents::Change> currentChange() const;
    // Another application's contents of the current change, read on this thread.
    const X11ClipboardContents& foreign() const;

    std::shared_ptr<X11SelectionReader> reader_;
    std::unique_ptr<X11ClipboardRequests> requests_;
    mutable std::shared_ptr<X11ClipboardContents::Change> change_;
    mutable std::unique_ptr<X11ClipboardContents> foreign_;
};
