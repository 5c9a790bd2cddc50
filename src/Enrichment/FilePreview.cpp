/*
 * Produces a picture for a path by trying sources in a fixed order and keeping the first image
 * that is not null. The answer from read() is handed to each source, so the decoders work on bytes
 * already in memory. An answer that holds only the head of a file still serves for its type and
 * modification time, which is enough for the thumbnail cache and the type icon.
 */
#include "Enrichment/FilePreview.h"

#include "Enrichment/IconTheme.h"
#include "Enrichment/ImageDecoding.h"

#include <QCryptographicHash>
#include <algorithm>
#include <chrono>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <poppler-qt6.h>

namespace FilePreview {

FileReadProcess::Answer read(const QString& path)
{
    // Its first bytes tell its type; only an image or a PDF is read whole.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kReadSeconds);
    const std::optional<FileReadProcess::Answer> head = FileReadProcess::read(path, 64 * 1024, kReadSeconds);
    if (!head)
        return {};
    // A file of up to 64 KiB has arrived whole here and needs no second read. One above kMostBytes
    // keeps only its head, which whole() later rejects, so it ends at the cache or the icon.
    if (!head->regular || !head->bytes || head->bytes->size() >= head->size || head->size > kMostBytes)
        return *head;
    const QString type = FileReadProcess::typeOf(path, *head).name();
    if (!type.startsWith(QLatin1String("image/")) && type != QLatin1String("application/pdf"))
        return *head;
    // Both reads share one deadline: if the first took 1.5 of the 5 seconds, the second gets 3.5.
    // When the second fails, the head stands in.
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    return FileReadProcess::read(path, kMostBytes, std::max(0.0, left)).value_or(*head);
}

QImage render(const QString& path, int maxPixels)
{
    return render(path, read(path), maxPixels);
}

QImage render(const QString& path, const FileReadProcess::Answer& file, int maxPixels)
{
    if (maxPixels <= 0 || !file.exists)
        return {};
    if (QImage image = fromImage(file, maxPixels); !image.isNull())
        return image;
    if (QImage image = fromThumbnailCache(path, file, maxPixels); !image.isNull())
        return image;
    if (QImage image = fromPdf(path, file, maxPixels); !image.isNull())
        return image;
    return fromTypeIcon(path, file, maxPixels);
}

namespace {

// The whole file, when it was read whole.
const QByteArray* whole(const FileReadProcess::Answer& file)
{
    // The pointer leads into `file`, so it is valid only as long as that answer lives and is
    // unchanged.
    return file.regular && file.bytes && file.bytes->size() == file.size ? &*file.bytes : nullptr;
}

} // namespace

QImage fromImage(const FileReadProcess::Answer& file, int maxPixels)
{
    const QByteArray* bytes = whole(file);
    return bytes ? ImageDecoding::decode(*bytes, maxPixels, true) : QImage();
}

QString thumbnailCacheName(const QString& path)
{
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
}

QImage fromThumbnailCache(const QString& path, const FileReadProcess::Answer& file, int maxPixels)
{
    if (!file.regular)
        return {};
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + "/.cache") + "/thumbnails/";
    const QString mtime = QString::number(file.modified);
    const QString name = thumbnailCacheName(path);
    // Largest first, so that scaling goes down rather than losing detail. An entry smaller than
    // `maxPixels` is returned at its own size.
    for (const char* size : {"xx-large", "x-large", "large", "normal"}) {
        const QString file = cache + size + "/" + name;
        if (!QFileInfo::exists(file))
            continue;
        // An entry made before the file last changed shows an older version of it. (The key holds
        // colons, which only a full read reports intact.) Entries are at most 1024 pixels.
        QImage image = ImageDecoding::decodeFile(file, 1024, false);
        // An entry without the key yields an empty text, which matches no number, so the next
        // smaller size is tried.
        if (image.isNull() || image.text("Thumb::MTime") != mtime)
            continue;
        if (std::max(image.width(), image.height()) > maxPixels)
            image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    return {};
}

QImage fromPdf(const QString& path, const FileReadProcess::Answer& file, int maxPixels)
{
    const QByteArray* bytes = whole(file);
    if (!bytes || FileReadProcess::typeOf(path, file).name() != QLatin1String("application/pdf"))
        return {};
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(*bytes);
    if (!document || document->isLocked() || document->numPages() < 1)
        return {};
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    const double longer = std::max(points.width(), points.height());
    // Written as a negation so that a NaN size is refused too.
    if (!(longer > 0))
        return {};
    // The resolution that makes the page's longer side `maxPixels`, whatever size the page declares.
    const double dpi = std::clamp(72.0 * maxPixels / longer, 1.0, 1200.0);
    QImage image = page->renderToImage(dpi, dpi);
    // The lower clamp can overshoot: a 20000-point side at 256 pixels asks for 0.92 dpi, is drawn
    // at 1 dpi as about 278 pixels, and is shrunk here.
    if (std::max(image.width(), image.height()) > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QStringList iconNamesForType(const QString& path)
{
    static const QMimeDatabase mimes;
    // Unlike the path through render(), this may open the file on the calling thread to find its
    // type.
    return iconNamesForType(mimes.mimeTypeForFile(path), QFileInfo(path).isDir());
}

QStringList iconNamesForType(const QMimeType& type, bool directory)
{
    QStringList names{type.iconName(), type.genericIconName()};
    if (directory)
        names << QStringLiteral("folder");
    names << QStringLiteral("text-x-generic") << QStringLiteral("unknown");
    names.removeAll(QString());
    // The first of equal names stays, so the order from specific to general survives.
    names.removeDuplicates();
    return names;
}

QImage fromTypeIcon(const QString& path, const FileReadProcess::Answer& file, int maxPixels)
{
    for (const QString& name : iconNamesForType(FileReadProcess::typeOf(path, file), file.directory)) {
        const QString file = IconTheme::findIcon(name, maxPixels);
        if (file.isEmpty())
            continue;
        QImage image = ImageDecoding::decodeFile(file, maxPixels, false);
        // An icon that is found but does not decode gives way to the next, more general name.
        if (!image.isNull())
            return image;
    }
    return {};
}

} // namespace FilePreview
