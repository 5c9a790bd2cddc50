#include "Platform/Wayland/ConnectingPasteboard.h"

#include "Util/Log.h"

ConnectingPasteboard::ConnectingPasteboard(std::unique_ptr<Pasteboard> meanwhile, Maker connected, QObject* parent)
    : Pasteboard(parent), meanwhile_(std::move(meanwhile)), makeConnected_(std::move(connected))
{
    follow(*meanwhile_);
}

ConnectingPasteboard::~ConnectingPasteboard()
{
    // The inner ones go first: nothing they announce while going is passed on.
    connected_.reset();
    meanwhile_.reset();
}

void ConnectingPasteboard::follow(Pasteboard& inner)
{
    shareReadCount(inner);
    connect(&inner, &Pasteboard::changed, this, [this, &inner] {
        if (&inner != &active())
            return;
        if (inner.isOwnChange()) {
            SelfWrite own(*this);
            noteChange();
        } else {
            noteChange();
        }
    });
    connect(&inner, &Pasteboard::ownContentsRead, this, [this, &inner](uint32_t reader, qint64 read, const QString& format) {
        if (&inner == &active())
            Q_EMIT ownContentsRead(reader, read, format);
    });
    connect(&inner, &Pasteboard::ownFormatRefused, this, [this, &inner](uint32_t reader, const QString& format) {
        if (&inner == &active())
            Q_EMIT ownFormatRefused(reader, format);
    });
}

void ConnectingPasteboard::tryConnected()
{
    if (connected_)
        return;
    std::unique_ptr<Pasteboard> made = makeConnected_();
    if (!made)
        return;
    // The old one is kept, silent: it may still serve what Tavrix wrote through it to X11 programs.
    connected_ = std::move(made);
    follow(*connected_);
    Log::info(Log::capture(), "the clipboard is read through the compositor from now on");
}
