#pragma once

#include <QHash>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/PasteboardContents.h"

class X11SelectionReader;

// Another client's clipboard contents for one change, read over a connection of our own with bounded
// time and size, from any thread. Once its owner has fallen silent, nothing more is asked of it for that
// change, by this reading or by any other of the same change.
class X11ClipboardContents : public PasteboardContents {
public:
    // What every reading of one change shares.
    struct Change {
        explicit Change(qint64 count) : count(count) {}
        const qint64 count;
        std::atomic<bool> ownerSilent{false};
    };
    struct Timing {
        double silenceSeconds; // longest wait for the owner's next step
        double totalSeconds;   // longest read of one format
    };

    X11ClipboardContents(std::shared_ptr<X11SelectionReader> reader, std::shared_ptr<Change> change,
        std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing);

    QStringList types() const override;
    PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const override;
    QString ownerName(const QString& type) const override; // the X target
    bool isCurrent() const override { return changeCount_->load() == change_->count; }
    bool ownerTimedOut() const override { return change_->ownerSilent.load(); }

private:
    // The offered X targets, asked once: MIME name -> target name, and the MIME names in order.
    struct Offer {
        QStringList types;
        QHash<QString, QString> targets;
    };
    const Offer& offer() const;

    std::shared_ptr<X11SelectionReader> reader_;
    std::shared_ptr<Change> change_;
    std::shared_ptr<const std::atomic<qint64>> changeCount_;
    Timing timing_;
    mutable std::mutex mutex_;
    mutable std::optional<Offer> offer_;
};
