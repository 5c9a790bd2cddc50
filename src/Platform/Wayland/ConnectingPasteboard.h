#pragma once

#include <functional>
#include <memory>

#include "Platform/Pasteboard.h"

// The clipboard of a Wayland session whose compositor has not answered Tavrix's connection yet (KWin
// at a busy login takes tens of seconds): read and written through XWayland meanwhile, then through
// the compositor's data control once a pasteboard can be made on the connection. The one made there
// announces what the clipboard holds as its first change, so the copy of that moment is recorded.
// Main thread.
class ConnectingPasteboard : public Pasteboard {
    Q_OBJECT
public:
    // Makes the pasteboard on the connection; none while there is no connection or it offers no data
    // control.
    using Maker = std::function<std::unique_ptr<Pasteboard>()>;

    ConnectingPasteboard(std::unique_ptr<Pasteboard> meanwhile, Maker connected, QObject* parent = nullptr);
    ~ConnectingPasteboard() override;

    // Tries to make the connection's pasteboard, once it is not made yet; it serves from then on.
    void tryConnected();
    bool isConnected() const { return connected_ != nullptr; }

    QStringList types() const override { return active().types(); }
    PasteboardRead read(const QString& type, qint64 maximumBytes = maximumReadBytes) const override
    {
        return active().read(type, maximumBytes);
    }
    bool ownsContents() const override { return active().ownsContents(); }
    bool announcesChanges() const override { return active().announcesChanges(); }
    bool readsUnderWay() const override { return active().readsUnderWay(); }
    std::shared_ptr<const PasteboardContents> contentsForAnyThread(double silenceSeconds = captureSilence) const override
    {
        return active().contentsForAnyThread(silenceSeconds);
    }

protected:
    void setContents(QMimeData* contents) override { active().write(contents); }

private:
    Pasteboard& active() const { return connected_ ? *connected_ : *meanwhile_; }
    // Passes on the changes and reads of `inner` as this one's.
    void follow(Pasteboard& inner);

    std::unique_ptr<Pasteboard> meanwhile_;
    Maker makeConnected_;
    std::unique_ptr<Pasteboard> connected_;
};
