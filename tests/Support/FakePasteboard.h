#pragma once

#include <QSet>
#include <functional>

#include "Platform/Pasteboard.h"

// An in-memory clipboard for tests. `setForeign` plays another application copying; formats can be made
// unreadable (as a silent or vanished owner) or counted as oversized without holding the bytes.
class FakePasteboard : public Pasteboard {
    Q_OBJECT
public:
    explicit FakePasteboard(QObject* parent = nullptr);

    // Another application puts these formats on the clipboard.
    void setForeign(const PasteboardSnapshot& contents);
    void setForeignText(const QString& text);
    // Reads of `type` fail from now on, as when its owner stops answering.
    void makeUnreadable(const QString& type);
    // The owner refuses `type` from now on, though it still lists it.
    void makeRefused(const QString& type);
    // `type` reports this size; above `maximumReadBytes` it is not read.
    void setReportedSize(const QString& type, qint64 bytes);
    // Runs at every read of format data, before it answers (e.g. to let a test's clock move).
    void setReadHook(std::function<void(const QString& type)> hook) { readHook_ = std::move(hook); }
    // Writes do not take from now on: another program keeps the clipboard (as when the X server refuses
    // a claim older than the selection's last change).
    void refuseWrites() { refusesWrites_ = true; }
    // Another program, through its window `reader`, reads Tavrix's own contents in `format`.
    void readBy(uint32_t reader, const QString& format = QStringLiteral("text/plain")) { announceRead(reader, beginRead(), format); }
    // A read of Tavrix's own contents begins now, and is announced later by `announceRead` (under way
    // until then).
    qint64 beginRead() const
    {
        ++underWay_;
        return noteReadBegun();
    }
    void announceRead(uint32_t reader, qint64 read, const QString& format = QStringLiteral("text/plain"))
    {
        --underWay_;
        Q_EMIT ownContentsRead(reader, read, format);
    }
    // Reads begun and not yet announced are told as under way, as on Wayland (from now on).
    void setTellsReadsUnderWay() { tellsUnderWay_ = true; }
    bool readsUnderWay() const override { return tellsUnderWay_ && underWay_ > 0; }
    // How many reads of format data were made, for tests that check nothing was read.
    int dataReads() const { return dataReads_; }
    // Whether it announces each change as it happens, as X11 does (not by default).
    void setAnnouncesChanges(bool announces) { announces_ = announces; }
    bool announcesChanges() const override { return announces_; }
    // From now on another application's contents are handed out to be read on other threads, as the
    // system clipboard does; each read there first runs `beforeRead` (e.g. to hold it).
    void setReadsAside(std::function<void()> beforeRead) { readsAside_ = true; asideHook_ = std::move(beforeRead); }

    QStringList types() const override;
    PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const override;
    bool ownsContents() const override { return ownedByUs_; }
    std::shared_ptr<const PasteboardContents> contentsForAnyThread(double silenceSeconds = captureSilence) const override;

protected:
    void setContents(QMimeData* contents) override;

private:
    PasteboardSnapshot contents_;
    bool ownedByUs_ = false;
    bool announces_ = false;
    bool refusesWrites_ = false;
    bool tellsUnderWay_ = false;
    mutable int underWay_ = 0;
    QSet<QString> unreadable_;
    QSet<QString> refused_;
    QHash<QString, qint64> reportedSizes_;
    mutable int dataReads_ = 0;
    std::function<void(const QString&)> readHook_;
    bool readsAside_ = false;
    std::function<void()> asideHook_;
};
