#include "Enrichment/FilePreview.h"

#include "Enrichment/IconTheme.h"
#include "Enrichment/ImageDecoding.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <poppler-qt6.h>

namespace FilePreview {

QImage render(const QString& path, int maxPixels)
{
    if (maxPixels <= 0)
        return {};
    for (auto source : {fromImage, fromThumbnailCache, fromPdf, fromTypeIcon}) {
        QImage image = source(path, maxPixels);
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage fromImage(const QString& path, int maxPixels)
{
    if (!QFileInfo(path).isFile() || !ImageDecoding::canDecodeFile(path))
        return {};
    return ImageDecoding::decodeFile(path, maxPixels, true);
}

QString thumbnailCacheName(const QString& path)
{
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
}

QImage fromThumbnailCache(const QString& path, int maxPixels)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + "/.cache") + "/thumbnails/";
    const QString mtime = QString::number(info.lastModified().toSecsSinceEpoch());
    const QString name = thumbnailCacheName(path);
    for (const char* size : {"xx-large", "x-large", "large", "normal"}) {
        const QString file = cache + size + "/" + name;
        if (!QFileInfo::exists(file))
            continue;
        // An entry made before the file last changed shows an older version of it. (The key holds
        // colons, which only a full read reports intact.) Entries are at most 1024 pixels.
        QImage image = ImageDecoding::decodeFile(file, 1024, false);
        if (image.isNull() || image.text("Thumb::MTime") != mtime)
            continue;
        if (std::max(image.width(), image.height()) > maxPixels)
            image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    return {};
}

QImage fromPdf(const QString& path, int maxPixels)
{
    static const QMimeDatabase mimes;
    if (!QFileInfo(path).isFile() || mimes.mimeTypeForFile(path).name() != QLatin1String("application/pdf"))
        return {};
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked() || document->numPages() < 1)
        return {};
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    const double longer = std::max(points.width(), points.height());
    if (!(longer > 0))
        return {};
    // The resolution that makes the page's longer side `maxPixels`, whatever size the page declares.
    const double dpi = std::clamp(72.0 * maxPixels / longer, 1.0, 1200.0);
    QImage image = page->renderToImage(dpi, dpi);
    if (std::max(image.width(), image.height()) > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QStringList iconNamesForType(const QString& path)
{
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(path);
    QStringList names{type.iconName(), type.genericIconName()};
    if (QFileInfo(path).isDir())
        names << QStringLiteral("folder");
    names << QStringLiteral("text-x-generic") << QStringLiteral("unknown");
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

QImage fromTypeIcon(const QString& path, int maxPixels)
{
    for (const QString& name : iconNamesForType(path)) {
        const QString file = IconTheme::findIcon(name, maxPixels);
        if (file.isEmpty())
            continue;
        QImage image = ImageDecoding::decodeFile(file, maxPixels, false);
        if (!image.isNull())
            return image;
    }
    return {};
}

} // namespace FilePreview
