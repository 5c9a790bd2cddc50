/*
 * Reads and writes the clipboard, through Qt or, for other programs' contents on X11, through a
 * reader with size and time limits. `readsLocally` picks the path for both `types` and `data`, so
 * the two agree on what is offered. On the reader's path the list of targets is fetched once per
 * clipboard change and kept, and an owner that did not answer is left alone until the next change.
 * Both memories are keyed by `changeCount`, which the clipboard's signal moves on through
 * `noteChange`.
 */
#include "Platform/SystemPasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QGuiApplication>
#include <QMimeData>

#include "Platform/X11SelectionReader.h"
#include "Util/Log.h"

namespace {

constexpr X11SelectionReader::Limits readLimits{
    Pasteboard::maximumReadBytes, Pasteboard::readTimeout, Pasteboard::transferTimeout};

// Targets that describe the selection protocol rather than the contents.
bool isProtocolTarget(const QString& name)
{
    static const QStringList names = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INCR",
        "INSERT_SELECTION", "INSERT_PROPERTY", "_QT_SELECTION", "CLIPBOARD_MANAGER"};
    return names.contains(name);
}

// Qt's own entries of a QMimeData (an image kept as an image, not as bytes): no application can read them,
// and written back as data they become empty image formats.
bool isQtInternal(const QString& type)
{
    return type.startsWith(QLatin1String("application/x-qt"));
}

const QString pngType = QStringLiteral("image/png");

} // namespace

SystemPasteboard::SystemPasteboard(QObject* parent) : Pasteboard(parent)
{
    // On other platforms, or if connecting yields nothing, `reader_` stays null and every read
    // goes through Qt.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        reader_ = X11SelectionReader::connect();
    QClipboard* clipboard = QGuiApplication::clipboard();
    connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // The signal also fires for the X11 primary selection, which changes whenever text is
        // marked; only real copies count.
        if (mode == QClipboard::Clipboard)
            noteChange();
    });
}

SystemPasteboard::~SystemPasteboard() = default;

bool SystemPasteboard::ownsContents() const
{
    return QGuiApplication::clipboard()->ownsClipboard();
}

bool SystemPasteboard::readsLocally() const
{
    // Our own contents are served by this very thread: asking the X server for them would wait on ourselves.
    return !reader_ || ownsContents();
}

// Call only when `readsLocally` is false, since `reader_` is used unchecked. The returned
// reference is to the cache, which is refilled after the next change.
const QHash<QString, QString>& SystemPasteboard::foreignTargets() const
{
    if (targetsChange_ == changeCount())
        return targets_;
    // Stamped before the owner is asked, so a failed attempt is remembered too and yields an empty
    // list instead of another wait.
    targetsChange_ = changeCount();
    types_.clear();
    targets_.clear();
    if (silentChange_ == changeCount())
        return targets_;
    const auto offered = reader_->targets(readLimits);
    if (!offered) {
        silentChange_ = changeCount();
        return targets_;
    }
    auto add = [&](const QString& mime, const QString& target) {
        // The first target for a MIME name wins: an owner that offers "text/plain" itself keeps
        // it, and the X names below only fill gaps. `types_` keeps the order of the offer, which
        // the hash would lose.
        if (!targets_.contains(mime)) {
            targets_.insert(mime, target);
            types_.append(mime);
        }
    };
    for (const QString& name : *offered) {
        if (!isProtocolTarget(name))
            add(name, name);
    }
    // Text offered only under the X names appears under its MIME names, as Qt shows it.
    if (offered->contains("UTF8_STRING")) {
        add("text/plain;charset=utf-8", "UTF8_STRING");
        add("text/plain", "UTF8_STRING");
    } else if (offered->contains("STRING")) {
        // STRING is Latin-1 by the X convention, so it is used only where UTF8_STRING is not
        // offered.
        add("text/plain", "STRING");
    }
    return targets_;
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
    foreignTargets();
    return types_;
}

// None means the format is absent or could not be read; a format that is present but empty gives
// empty bytes.
std::optional<QByteArray> SystemPasteboard::data(const QString& type) const
{
    if (readsLocally()) {
        const QMimeData* contents = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!contents || isQtInternal(type))
            return std::nullopt;
        QByteArray bytes;
        if (contents->formats().contains(type)) {
            bytes = contents->data(type);
        } else if (type == pngType && contents->hasImage()) {
            // The image exists only as a decoded object, so the PNG that `types` announces is made
            // here, on request.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!qvariant_cast<QImage>(contents->imageData()).save(&buffer, "PNG"))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        // Qt's path has no limit of its own, so the size is checked once the bytes exist; exactly
        // the maximum still passes.
        if (bytes.size() > maximumReadBytes)
            return std::nullopt;
        return bytes;
    }
    const auto& targets = foreignTargets();
    const auto it = targets.constFind(type);
    // After one timeout the remaining formats of the same contents fail at once instead of each
    // waiting in turn.
    if (it == targets.constEnd() || silentChange_ == changeCount())
        return std::nullopt;
    // The lookup's value is the X target, which may differ from the type: "text/plain" can be read
    // as UTF8_STRING.
    X11SelectionReader::Result result = reader_->read(*it, readLimits);
    switch (result.status) {
    case X11SelectionReader::Status::ok:
        return std::move(result.bytes);
    case X11SelectionReader::Status::timedOut:
        silentChange_ = changeCount();
        Log::info(Log::capture(), "clipboard owner did not answer in time");
        return std::nullopt;
    // The owner did answer, so it is not marked silent, and its smaller formats can still be read.
    case X11SelectionReader::Status::tooLarge:
        Log::info(Log::capture(), "clipboard format over the read limit skipped");
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Takes ownership of `contents`, which must not be null: the clipboard keeps it, or it is deleted
// here when it holds no format.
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
