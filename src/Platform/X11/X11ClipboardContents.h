#pragma once

#include <QHash>
#include <memory>
#include <mutex>
#include <optional>

#include "Platform/ClipboardChangeContents.h"

class X11SelectionReader;

// Another client's clipboard contents for one change, read over a connection of our own.
class X11ClipboardContents : public ClipboardChangeContents {
public:
    X11ClipboardContents(std::shared_ptr<X11SelectionReader> reader, std::shared_ptr<Change> change,
        std::shared_ptr<const std::atomic<qint64>> changeCount, Timing timing);

    QStringList types() const override;
    PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const override;
    QString ownerName(const QString& type) const override; // the X target

private:
    // The offered X targets, asked once: MIME name -> target name, and the MIME names in order.
    struct Offer {
        QStringList types;
        QHash<QString, QString> targets;
    };
    const Offer& offer() const;

    std::shared_ptr<X11SelectionReader> reader_;
    mutable std::mutex mutex_;
    mutable std::optional<Offer> offer_;
};
