#include "Platform/WaylandPasteboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <algorithm>

#include "Platform/WaylandConnection.h"

std::unique_ptr<WaylandPasteboard> WaylandPasteboard::create(std::shared_ptr<WaylandConnection> connection, QObject* parent)
{
    std::unique_ptr<WaylandPasteboard> pasteboard(new WaylandPasteboard(parent));
    WaylandPasteboard* self = pasteboard.get();
    // Runs on the connection's thread; the clipboard is destroyed first in the destructor, after which
    // it runs no more, and the queued call is dropped once this object is gone.
    pasteboard->clipboard_ = WaylandClipboard::create(std::move(connection), [self](std::shared_ptr<const WaylandClipboard::Offer> offer) {
        {
            std::lock_guard lock(self->mutex_);
            self->arrived_.push_back(std::move(offer));
        }
        QMetaObject::invokeMethod(self, [self] { self->applyChanges(); }, Qt::QueuedConnection);
    });
    if (!pasteboard->clipboard_)
        return nullptr;
    return pasteboard;
}

WaylandPasteboard::WaylandPasteboard(QObject* parent) : Pasteboard(parent) {}

WaylandPasteboard::~WaylandPasteboard()
{
    clipboard_.reset();
}

QString WaylandPasteboard::protocolName() const
{
    return clipboard_->protocolName();
}

void WaylandPasteboard::applyChanges()
{
    for (;;) {
        std::shared_ptr<const WaylandClipboard::Offer> offer;
        {
            std::lock_guard lock(mutex_);
            if (arrived_.empty())
                return;
            offer = std::move(arrived_.front());
            arrived_.pop_front();
        }
        const bool own = offer && offer->isOwn();
        change_ = std::make_shared<WaylandClipboardContents::Change>(changeCount() + 1, std::move(offer));
        current_.reset();
        if (own) {
            SelfWrite guard(*this);
            noteChange();
        } else {
            noteChange();
        }
    }
}

bool WaylandPasteboard::ownsContents() const
{
    return clipboard_->ownsSelection();
}

const WaylandClipboardContents& WaylandPasteboard::current() const
{
    if (!current_)
        current_ = std::make_unique<WaylandClipboardContents>(change_, sharedChangeCount(),
            WaylandClipboardContents::Timing{readTimeout, transferTimeout});
    return *current_;
}

std::shared_ptr<const PasteboardContents> WaylandPasteboard::contentsForAnyThread() const
{
    // Tavrix's own contents are read here, from what it wrote.
    if (ownsContents() || !change_->offer)
        return nullptr;
    return std::make_shared<WaylandClipboardContents>(change_, sharedChangeCount(),
        WaylandClipboardContents::Timing{captureSilence, transferTimeout});
}

QStringList WaylandPasteboard::types() const
{
    if (!ownsContents())
        return current().types();
    QStringList types;
    for (const auto& [type, bytes] : *own_)
        types << type;
    return types;
}

PasteboardRead WaylandPasteboard::read(const QString& type, qint64 maximumBytes) const
{
    using Status = PasteboardRead::Status;
    if (!ownsContents())
        return current().read(type, maximumBytes);
    for (const auto& [name, bytes] : *own_) {
        if (name == type)
            return bytes.size() > maximumBytes ? PasteboardRead{Status::tooLarge, {}} : PasteboardRead{Status::ok, bytes};
    }
    return {Status::absent, {}};
}

void WaylandPasteboard::setContents(QMimeData* contents)
{
    std::unique_ptr<QMimeData> owned(contents);
    auto formats = std::make_shared<WaylandClipboard::Formats>();
    for (const QString& type : owned->formats()) {
        // Qt's own entries (an image kept as an image) mean nothing to other programs.
        if (!type.startsWith(QLatin1String("application/x-qt")))
            formats->emplace_back(type, owned->data(type));
    }
    auto offered = [&](const QString& type) {
        return std::any_of(formats->begin(), formats->end(), [&](const auto& f) { return f.first == type; });
    };
    // An image held as an image is offered as PNG, which keeps it whole.
    const QString png = QStringLiteral("image/png");
    if (owned->hasImage() && !offered(png)) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (qvariant_cast<QImage>(owned->imageData()).save(&buffer, "PNG"))
            formats->emplace_back(png, bytes);
    }
    // Plain text is offered under the names Wayland and X11 programs ask for it by.
    if (owned->hasText()) {
        const QByteArray text = owned->text().toUtf8();
        for (const char* name : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING", "TEXT"}) {
            const QString type = QString::fromLatin1(name);
            if (!offered(type))
                formats->emplace_back(type, text);
        }
    }
    own_ = formats;
    clipboard_->setSelection(std::move(formats));
    // The compositor has announced the change by now: it is taken while the write counts as Tavrix's own.
    applyChanges();
}
