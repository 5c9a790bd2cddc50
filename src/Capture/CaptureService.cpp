/*
 * Takes a capture request through the gate, builds an item with its content hash, compares that
 * hash with recent copies, and stores the result. The hash has to be final before the repeat
 * check, so each builder sets it. A stored copy is handed on at once; one the store keeps aside
 * comes back later through the callback registered in the constructor and joins the same hand-off.
 * Copies that are refused, repeated or lost end early with no item, and a lost copy or an overlong
 * text is also reported through the notifier.
 */
#include "Capture/CaptureService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

#include "Model/MetadataKeys.h"
#include "Store/Settings.h"
#include "Capture/CaptureNotifier.h"
#include "Capture/ContentClassifier.h"
#include "Capture/CopiedFile.h"
#include "Capture/ServiceIdentity.h"
#include "Store/ClipStore.h"
#include "Util/Log.h"
#include "Util/TextUnits.h"

namespace {

// Hashes the UTF-8 bytes. Texts, colours and file paths go through here, while images hash their
// raw bytes.
QString hashOf(const QString& text)
{
    return BlobStore::hash(text.toUtf8());
}

const QMimeDatabase& mimeDatabase()
{
    // Made on first use and shared by later lookups.
    static const QMimeDatabase db;
    return db;
}

// Type identifiers of other platforms, as the diagnostics and pasteboard readers name them.
QString extensionForTypeIdentifier(const QString& uti)
{
    static const QHash<QString, QString> table = {
        {"public.png", "png"}, {"public.jpeg", "jpg"}, {"public.tiff", "tiff"}, {"com.compuserve.gif", "gif"},
        {"org.webmproject.webp", "webp"}, {"public.heic", "heic"}, {"public.heif", "heif"}, {"public.avif", "avif"},
        {"com.microsoft.bmp", "bmp"}, {"public.svg-image", "svg"},
    };
    // An identifier missing from the table is tried as a MIME name, so "image/png" gives "png". An
    // unknown one gives an empty string, which sends imageExtension on to the bytes' signature.
    if (auto it = table.constFind(uti); it != table.constEnd())
        return *it;
    const QMimeType type = mimeDatabase().mimeTypeForName(uti);
    return type.isValid() ? type.preferredSuffix() : QString();
}

} // namespace

CaptureService::CaptureService(ClipStore& store, Settings& settings) : store_(store), settings_(settings)
{
    // The callback holds a bare `this`, so the destructor has to unset it. The store must outlive
    // this object, as the destructor still calls it.
    store_.whenKeptCopyStored([this](const ClipItem& stored) { handOn(stored); });
}

CaptureService::~CaptureService()
{
    store_.whenKeptCopyStored(nullptr);
}

std::optional<ClipItem> CaptureService::captureSynchronously(const CaptureRequest& original)
{
    // The gate sees the source as given, so it has to run before the step below that clears
    // Tavrix's own bundle ID.
    if (!original.isExplicit && !settings_.shouldCapture(original.source.appBundleID))
        return std::nullopt;

    CaptureRequest request = original;
    // A copy made in Tavrix itself is kept without a source app, and the classifier gets no bundle
    // ID for it either.
    if (request.source.appBundleID == Settings::ownBundleID()) {
        request.source.appName.reset();
        request.source.appBundleID.reset();
    }

    std::optional<PendingCopy> built = build(request);
    if (!built)
        return std::nullopt;
    PendingCopy copy = std::move(*built);

    if (copy.item.contentHash) {
        // With a stored twin nothing new is inserted: an explicit request pins an unpinned twin
        // and answers it, and other cases answer none. The pinned twin skips handOn, so it is
        // neither enriched nor announced a second time.
        if (std::optional<ClipItem> twin = store_.recentItem(*copy.item.contentHash, repeatWindow)) {
            if (request.isExplicit && !twin->isSaved)
                return pin(std::move(*twin));
            return std::nullopt;
        }
        // One kept aside is a repeat too; when the user asks to pin it, the pinned copy is kept as well.
        if (std::optional<PendingCopies::Twin> kept = store_.recentKeptAside(*copy.item.contentHash, repeatWindow))
            if (!request.isExplicit || kept->pinned)
                return std::nullopt;
    }

    // Set before storing, so that a copy kept aside carries its pin along.
    copy.item.isSaved = request.isExplicit;
    const ClipStore::Keeping kept = store_.storeOrKeepAside(copy);
    switch (kept.outcome) {
    case ClipStore::Keeping::Outcome::stored:
        break;
    // The caller gets none although the copy still exists; its hand-off follows when the store
    // manages to write it.
    case ClipStore::Keeping::Outcome::keptAside:
        if (!kept.failure.isEmpty())
            Log::warning(Log::capture(), "the library could not take a copy (%s); it is kept aside until it can",
                qUtf8Printable(kept.failure));
        return std::nullopt;
    case ClipStore::Keeping::Outcome::lost:
        Log::error(Log::capture(), "capture failed to store: %s", qUtf8Printable(kept.failure));
        Q_EMIT CaptureNotifier::shared().didFailToStore(kept.contentFile
                ? QCoreApplication::translate("CaptureService", "Its content file could not be written: %1.").arg(kept.failure)
                : QCoreApplication::translate("CaptureService", "The library could not be written: %1.").arg(kept.failure));
        return std::nullopt;
    }
    // Only the stored outcome reaches this point, the one for which `kept.stored` must hold an
    // item.
    handOn(*kept.stored);
    return kept.stored;
}

void CaptureService::handOn(const ClipItem& stored)
{
    // The enricher is optional and runs before the announcement, so its call has returned by the
    // time listeners hear of the item.
    if (enricher)
        enricher(stored);
    Q_EMIT CaptureNotifier::shared().didCapture(stored.id);
}

ClipItem CaptureService::pin(ClipItem twin)
{
    // Set on the local twin first, since that is the answer if the row is gone or the write
    // throws. Catching the failure here also keeps captureSynchronously from throwing.
    twin.isSaved = true;
    try {
        const std::optional<ClipItem> written = store_.updateMerging(twin.id, [](ClipItem stored) -> std::optional<ClipItem> {
            stored.isSaved = true;
            return stored;
        });
        if (written)
            return *written;
    } catch (const std::exception&) {
        // The pin is best effort; the twin is still the answer.
    }
    return twin;
}

std::optional<PendingCopy> CaptureService::build(const CaptureRequest& request)
{
    // The first usable content wins: a file before image bytes, image bytes before text. Empty
    // image bytes fall through to the text, and blank text yields nothing. The request's kind
    // plays no part in this choice.
    if (request.fileURL)
        return buildFile(*request.fileURL, request);
    if (request.data && !request.data->isEmpty())
        return buildImage(*request.data, request);
    if (request.text && !request.text->trimmed().isEmpty()) {
        if (std::optional<ClipItem> item = buildText(*request.text, request))
            return PendingCopy{std::move(*item), {}, {}};
    }
    return std::nullopt;
}

ClipItem CaptureService::newItem(ItemKind kind, const CaptureRequest& request) const
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = kind;
    // The creation time is the request's, while the update time comes from the store's clock.
    item.createdAt = request.createdAt;
    item.updatedAt = store_.now();
    item.title = request.title;
    item.source = request.source;
    item.metadata = request.metadata;
    return item;
}

std::optional<ClipItem> CaptureService::buildText(const QString& copied, const CaptureRequest& request)
{
    // The kind, the hash (and so the repeat check) and the language come from the trimmed text, so a copy
    // that differs only in surrounding blanks is a repeat; text and code keep what was copied, indentation
    // and final line breaks included, since a pasted script or diff needs them.
    const QString text = copied.trimmed();
    // Counts the trimmed text in graphemes, not UTF-16 units: 1,999,999 pass because they are
    // fewer than 2,000,000, and one more is refused.
    if (!TextUnits::hasFewerGraphemes(text, maximumTextLength + 1)) {
        Log::info(Log::capture(), "a text of more than %d characters is not kept", maximumTextLength);
        Q_EMIT CaptureNotifier::shared().didFailToStore(textTooLongNotice());
        return std::nullopt;
    }
    const ItemKind kind = request.kind.value_or(ContentClassifier::classify(text, request.source.appBundleID));
    ClipItem item = newItem(kind, request);
    item.text = text;
    item.contentHash = hashOf(text);

    switch (kind) {
    case ItemKind::text:
        item.text = copied;
        break;
    case ItemKind::code:
        item.text = copied;
        if (auto language = ContentClassifier::inferLanguage(text))
            item.metadata[MetadataKeys::language] = *language;
        else
            item.metadata.erase(MetadataKeys::language);
        // The erase above matters because the metadata began as the request's: a language given
        // there must not outlive a failed inference.
        break;
    case ItemKind::color:
        // Every spelling of one colour shares its stored form and hash.
        item.text = ContentClassifier::normalizedColor(text).value_or(text);
        item.contentHash = hashOf(*item.text);
        break;
    case ItemKind::link:
        // A link whose address cannot be parsed is still kept, with its trimmed text alone. A
        // source address or title given by the request is left as it is, but the domain is
        // replaced, and it must be set before the service lookup that reads it.
        if (auto address = ContentClassifier::url(text)) {
            if (!item.source.url)
                item.source.url = address->toString(QUrl::FullyEncoded);
            item.source.domain = ContentClassifier::domainOf(*address);
            if (!item.title)
                item.title = ContentClassifier::provisionalTitle(*address);
            if (auto service = ServiceIdentities::forDomain(item.source.domain))
                item.metadata[MetadataKeys::service] = ServiceIdentities::rawValue(*service);
            else
                item.metadata.erase(MetadataKeys::service);
        }
        break;
    // Other kinds can come from the request and keep the trimmed text.
    default:
        break;
    }
    return item;
}

PendingCopy CaptureService::buildImage(const QByteArray& bytes, const CaptureRequest& request)
{
    ClipItem item = newItem(request.kind.value_or(ItemKind::image), request);
    item.fileName = request.fileName;
    item.uti = request.uti;
    item.byteSize = bytes.size();
    item.contentHash = BlobStore::hash(bytes);
    // Bytes whose header cannot be read are still kept, just without width and height.
    if (auto size = pixelSize(bytes)) {
        item.metadata[MetadataKeys::width] = QString::number(size->width());
        item.metadata[MetadataKeys::height] = QString::number(size->height());
    }
    return PendingCopy{std::move(item), bytes, imageExtension(bytes, request.uti)};
}

PendingCopy CaptureService::buildFile(const QUrl& fileURL, const CaptureRequest& request)
{
    const QString path = fileURL.toLocalFile();
    const QString lastComponent = QFileInfo(fileURL.path()).fileName();
    // Off the capture queue with a bound, so a file on a mount that stopped answering holds up this copy
    // for a few seconds, not every later copy for as long as the mount hangs. Unanswered, the file is
    // kept by its path with nothing read.
    const std::optional<CopiedFile> looked = CopiedFile::inspectWithin(fileCheckSeconds, inspectFile, fileURL, request.kind,
        maximumImageFileBytes);
    if (!looked)
        Log::warning(Log::capture(), "a copied file did not answer within %.0f s; kept by its path", fileCheckSeconds);
    const CopiedFile file = looked.value_or(CopiedFile{request.kind.value_or(ItemKind::file), {}, {}, {}, {}});

    if (file.imageBytes) {
        // An image file becomes an image item with its own bytes and a hash of them, so the same
        // picture under two paths has one hash. The path is recorded only as where it came from.
        CaptureRequest imageRequest = request;
        imageRequest.kind = file.kind;
        imageRequest.fileName = lastComponent;
        imageRequest.uti = file.contentType;
        PendingCopy copy = buildImage(*file.imageBytes, imageRequest);
        copy.item.metadata[MetadataKeys::originalPath] = path;
        return copy;
    }

    // Other files, and image files too large or unreadable, are kept by their path.
    ClipItem item = newItem(file.kind, request);
    item.text = path;
    item.fileName = file.localisedName.value_or(lastComponent);
    item.uti = file.contentType;
    item.byteSize = file.size;
    // The hash covers the path, not the content: a file edited and copied again within 90 seconds
    // counts as a repeat, while equal files in two folders do not match.
    item.contentHash = hashOf(path);
    item.metadata[MetadataKeys::path] = path;
    return PendingCopy{std::move(item), {}, {}};
}

QString CaptureService::textTooLongNotice()
{
    // %L1 writes the number with the locale's digit grouping, 1,999,999 in English.
    return QCoreApplication::translate("CaptureService", "Texts of more than %L1 characters are not kept.")
        .arg(maximumTextLength);
}

std::optional<QSize> CaptureService::pixelSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    const QSize size = reader.size(); // from the header; nothing is decoded
    // Qt answers an invalid size when it cannot tell the dimensions, for example for an unknown
    // format.
    if (!size.isValid())
        return std::nullopt;
    return size;
}

QString CaptureService::imageExtension(const QByteArray& bytes, const std::optional<QString>& uti)
{
    // A declared type that maps to an extension wins over the signature; the bytes are looked at
    // only without one.
    if (uti && !uti->isEmpty()) {
        const QString extension = extensionForTypeIdentifier(*uti);
        if (!extension.isEmpty())
            return extension;
    }
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (bytes.startsWith("GIF"))
        return QStringLiteral("gif");
    // WebP sits in a RIFF container: a 4-byte tag, a 4-byte length, then "WEBP" at offsets 8 to
    // 11. Asking for 13 bytes means at least one follows that 12-byte header.
    if (bytes.size() >= 13 && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return QStringLiteral("png");
}
