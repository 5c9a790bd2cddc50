#include "Platform/X11/SystemPasteboard.h"

#include <QBuffer>
#include <algorithm>
#include <QClipboard>
#include <QImage>
#include <QGuiApplication>
#include <QMimeData>

#include "Platform/X11/X11ClipboardRequests.h"
#include "Platform/X11/X11SelectionReader.h"
#include "Platform/X11/XcbSession.h"

namespace {

// Qt's own entries of a QMimeData (an image kept as an image, not as bytes): no application can read them,
// and written back as data they become empty image formats.
bool isQtInternal(const QString& type)
{
    return type.startsWith(QLatin1String("application/x-qt"));
}

const QString pngType = QStringLiteral("image/png");

// Whether Qt's xcb clipboard answers a request for `target` with data of `contents`, as Qt 6.4 maps
// targets to formats: the string targets stand for plain text, which a URI list also gives, Mozilla's
// link target for the URI list, and any other target for the format of its name. The list of targets
// and the other protocol targets hand over no contents.
bool qtConverts(const QMimeData& contents, const QByteArray& target)
{
    QString format = QString::fromLatin1(target);
    if (target == "STRING" || target == "UTF8_STRING" || target == "TEXT")
        format = QStringLiteral("text/plain");
    else if (target == "text/x-moz-url")
        format = QStringLiteral("text/uri-list");
    if (contents.hasFormat(format))
        return true;
    return format == QLatin1String("text/plain") && contents.hasFormat(QStringLiteral("text/uri-list"));
}

} // namespace

SystemPasteboard::SystemPasteboard(QObject* parent) : Pasteboard(parent)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        reader_ = X11SelectionReader::connect();
        requests_ = std::make_unique<X11ClipboardRequests>(XcbSession::connection(),
            [this](uint32_t requestor, const QByteArray& target) { noteRequest(requestor, target); });
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            noteChange();
    });
}

SystemPasteboard::~SystemPasteboard() = default;

void SystemPasteboard::noteRequest(uint32_t requestor, const QByteArray& target)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* contents = clipboard->ownsClipboard() ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!contents)
        return;
    const QString format = QString::fromLatin1(target);
    if (!qtConverts(*contents, target)) {
        // Asking which formats there are, or for the time of the claim, is no read of the contents.
        static const QByteArray protocolTargets[] = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE"};
        if (std::find(std::begin(protocolTargets), std::end(protocolTargets), target) == std::end(protocolTargets))
            Q_EMIT ownFormatRefused(requestor, format);
        return;
    }
    // Said once Qt has answered: the request is handled right after this filter, on the same turn.
    const qint64 read = noteReadBegun();
    QMetaObject::invokeMethod(this, [this, requestor, read, format] { Q_EMIT ownContentsRead(requestor, read, format); },
        Qt::QueuedConnection);
}

bool SystemPasteboard::announcesChanges() const
{
    // Qt hears of every new owner through the server's XFixes notices and reports it as a change.
    return reader_ && reader_->serverAnnouncesOwners();
}

bool SystemPasteboard::ownsContents() const
{
    if (!QGuiApplication::clipboard()->ownsClipboard())
        return false;
    // Qt keeps a claim the server refused (its time older than the selection's last change) as its own.
    return !reader_ || XcbSession::ownsSelection(QByteArrayLiteral("CLIPBOARD"));
}

bool SystemPasteboard::readsLocally() const
{
    // Our own contents are served by this very thread: asking the X server for them would wait on ourselves.
    return !reader_ || ownsContents();
}

std::shared_ptr<X11ClipboardContents::Change> SystemPasteboard::currentChange() const
{
    const qint64 count = changeCount();
    if (!change_ || change_->count != count) {
        change_ = std::make_shared<X11ClipboardContents::Change>(count);
        foreign_.reset();
    }
    return change_;
}

const X11ClipboardContents& SystemPasteboard::foreign() const
{
    auto change = currentChange();
    if (!foreign_) {
        foreign_ = std::make_unique<X11ClipboardContents>(
            reader_, std::move(change), sharedChangeCount(), X11ClipboardContents::Timing{readTimeout, transferTimeout});
    }
    return *foreign_;
}

std::shared_ptr<const PasteboardContents> SystemPasteboard::contentsForAnyThread(double silenceSeconds) const
{
    if (readsLocally())
        return nullptr;
    return std::make_shared<X11ClipboardContents>(
        reader_, currentChange(), sharedChangeCount(), X11ClipboardContents::Timing{silenceSeconds, transferTimeout, true});
}

QStringList SystemPasteboard::types() const
{
    if (readsLocally()) {
        const QMimeData* contents = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!contents)
            return {};
        QStringList formats;
        for (const QString& type : contents->formats()) {
            if (!isQtInternal(type))
                formats << type;
        }
        // An image held as an image is offered to others as PNG, among other types; PNG keeps it whole.
        if (contents->hasImage() && !formats.contains(pngType))
            formats << pngType;
        return formats;
    }
    return foreign().types();
}

PasteboardRead SystemPasteboard::read(const QString& type, qint64 maximumBytes) const
{
    using Status = PasteboardRead::Status;
    if (!readsLocally())
        return foreign().read(type, maximumBytes);
    const QMimeData* contents = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!contents || isQtInternal(type))
        return {Status::absent, {}};
    QByteArray bytes;
    if (contents->formats().contains(type)) {
        bytes = contents->data(type);
    } else if (type == pngType && contents->hasImage()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!qvariant_cast<QImage>(contents->imageData()).save(&buffer, "PNG"))
            return {Status::refused, {}};
    } else {
        return {Status::absent, {}};
    }
    if (bytes.size() > maximumBytes)
        return {Status::tooLarge, {}};
    return {Status::ok, std::move(bytes)};
}

void SystemPasteboard::setContents(QMimeData* contents)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (contents->formats().isEmpty()) {
        delete contents;
        clipboard->clear(QClipboard::Clipboard);
        return;
    }
    clipboard->setMimeData(contents, QClipboard::Clipboard);
}
