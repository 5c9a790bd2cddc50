#pragma once

#include <deque>
#include <memory>
#include <mutex>

#include "Platform/Pasteboard.h"
#include "Platform/WaylandClipboard.h"
#include "Platform/WaylandClipboardContents.h"

class WaylandConnection;

// The clipboard of a Wayland session whose compositor offers data control: every selection is seen as
// it is made, whichever window has the focus, and Tavrix's own writes become the selection without a
// window of its own. The primary selection is never used. Used on the main thread; changes come from
// the connection's thread and are applied here in order, one change each.
class WaylandPasteboard : public Pasteboard {
    Q_OBJECT
public:
    // None when the compositor offers no data-control protocol.
    static std::unique_ptr<WaylandPasteboard> create(std::shared_ptr<WaylandConnection> connection, QObject* parent = nullptr);
    ~WaylandPasteboard() override;

    // The data-control global in use.
    QString protocolName() const;

    QStringList types() const override;
    PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const override;
    bool ownsContents() const override;
    // Every selection is announced as it is made, with its own offer.
    bool announcesChanges() const override { return true; }
    std::shared_ptr<const PasteboardContents> contentsForAnyThread() const override;

protected:
    void setContents(QMimeData* contents) override;

private:
    explicit WaylandPasteboard(QObject* parent);
    // Takes the changes the connection's thread announced so far, one after another.
    void applyChanges();
    const WaylandClipboardContents& current() const;

    std::shared_ptr<WaylandClipboard> clipboard_;
    std::mutex mutex_; // guards arrived_, filled on the connection's thread
    std::deque<std::shared_ptr<const WaylandClipboard::Offer>> arrived_;
    std::shared_ptr<WaylandClipboardContents::Change> change_ = std::make_shared<WaylandClipboardContents::Change>(0, nullptr);
    mutable std::unique_ptr<WaylandClipboardContents> current_;
    // What Tavrix put on the clipboard last, read here while it holds the clipboard.
    std::shared_ptr<const WaylandClipboard::Formats> own_;
};
