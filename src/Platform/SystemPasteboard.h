#pragma once

#include <QHash>
#include <memory>

#include "Platform/Pasteboard.h"

class X11SelectionReader;

// The clipboard through QClipboard (mode Clipboard only). Writes go through Qt; another application's
// contents are read over a connection of our own with bounded time and size, so an owner that is slow,
// silent, vanishing or huge never holds the main thread longer than `transferTimeout`.
// Without an X server (Qt's offscreen platform) every read goes through QClipboard.
class SystemPasteboard : public Pasteboard {
    Q_OBJECT
public:
    explicit SystemPasteboard(QObject* parent = nullptr);
    ~SystemPasteboard() override;

    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    bool ownsContents() const override;

protected:
    void setContents(QMimeData* contents) override;

private:
    bool readsLocally() const;
    // The offered X targets, read once per change: MIME name -> target name.
    const QHash<QString, QString>& foreignTargets() const;

    std::unique_ptr<X11SelectionReader> reader_;
    mutable qint64 targetsChange_ = -1;
    mutable QStringList types_;
    mutable QHash<QString, QString> targets_;
    // A change whose owner did not answer in time is not asked again.
    mutable qint64 silentChange_ = -1;
};
