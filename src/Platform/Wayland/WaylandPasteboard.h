#pragma once

#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/Pasteboard.h"
#include "Platform/Wayland/WaylandClipboard.h"
#include "Platform/Wayland/WaylandClipboardContents.h"
#include "Util/Lifetime.h"
#include "Util/SerialQueue.h"

class WaylandConnection;

// The clipboard of a Wayland session whose compositor offers data control: every selection is seen as
// it is made, whichever window has the focus, and Tavrix's own writes become the selection without a
// window of its own. The primary selection is never used. Used on the main thread; changes come from
// the connection's thread and are applied here in order, one change each. A write returns without
// waiting for the compositor: it counts as a change at once, and its announcement, known by Tavrix's
// marker among its types, is no further change unless another client's came between. When the
// compositor ends the clipboard device, or the connection is lost and made again, the device is made
// again, and the selection of that moment is taken as a change: copies made in between, but the last,
// are missed.
class WaylandPasteboard : public Pasteboard {
    Q_OBJECT
public:
    // None when the compositor offers no data-control protocol.
    static std::unique_ptr<WaylandPasteboard> create(std::shared_ptr<WaylandConnection> connection, QObject* parent = nullptr);
    ~WaylandPasteboard() override;

    // The data-control global in use.
    QString protocolName() const;
    // Whether the clipboard is watched now: false from the device's end or the connection's loss until
    // the device is made again.
    bool isWatching() const { return watching_; }
    // What the process's clipboard missed, for Settings: when capture of Wayland copies last stopped,
    // why, and whether it runs again; none while it never stopped.
    static std::optional<QString> interruption();

    QStringList types() const override;
    PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const override;
    bool ownsContents() const override;
    // Every selection is announced as it is made, with its own offer.
    bool announcesChanges() const override { return true; }
    std::shared_ptr<const PasteboardContents> contentsForAnyThread(double silenceSeconds = captureSilence) const override;
    bool readsUnderWay() const override { return openReads_->load() > 0; }

protected:
    void setContents(QMimeData* contents) override;

private:
    explicit WaylandPasteboard(QObject* parent);
    // Takes the changes the connection's thread announced so far, one after another.
    void applyChanges();
    void apply(std::shared_ptr<const WaylandClipboard::Offer> offer);
    // Makes the device again, on the connection as it is now; `why` names what ended the last one.
    void remake(const QString& why);
    // Makes the device again unless it is on the live connection already.
    void remakeIfLost();
    void watchEnd();
    const WaylandClipboardContents& current() const;

    // What Tavrix put on the clipboard last, read here while it holds the clipboard: the formats at hand,
    // and a PNG still being made from an image of another type.
    struct Own {
        std::shared_ptr<const WaylandClipboard::Formats> formats;
        std::optional<std::shared_future<QByteArray>> png;
    };

    std::shared_ptr<WaylandClipboard> clipboard_;
    WaylandClipboard::SelectionChanged selectionChanged_;
    WaylandClipboard::ReadNotice ownContentsRead_;
    // Reads of Tavrix's own selection begun whose reader has not yet taken the data; shared with the
    // writers' threads, which may outlive this object.
    std::shared_ptr<std::atomic<int>> openReads_ = std::make_shared<std::atomic<int>>(0);
    bool watching_ = true;
    QString stoppedAt_; // the clock time watching stopped, while it is stopped
    int connectionHandler_ = 0;
    std::mutex mutex_; // guards arrived_, filled on the connection's thread
    std::deque<std::shared_ptr<const WaylandClipboard::Offer>> arrived_;
    std::shared_ptr<WaylandClipboardContents::Change> change_ = std::make_shared<WaylandClipboardContents::Change>(0, nullptr);
    mutable std::unique_ptr<WaylandClipboardContents> current_;
    Own own_;
    bool holds_ = false; // the latest change is Tavrix's own selection
    // Tavrix's writes whose announcement has not come yet, in order: true for a clear.
    std::deque<bool> unannounced_;
    bool otherSinceWrite_ = false; // another client's change was applied after Tavrix's last write
    Lifetime lifetime_;
    SerialQueue encoder_{"app.tavrix.clipboard-image"};
};
