/*
 * Saves test pictures under paths derived from the hash of a name, so the same name leads to the
 * same file.
 */
#include "Support/LibraryImages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace LibraryImages {

QString thumbnailPath(const QString& name)
{
    const QString hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256).toHex();
    // A hash starting "ab3f" gives "Thumbnails/ab/ab3f….png".
    return QStringLiteral("Thumbnails/%1/%2.png").arg(hash.left(2), hash);
}

QString write(const QString& root, const QString& name, const QImage& image)
{
    const QString relative = thumbnailPath(name);
    const QString file = root + "/" + relative;
    // QImage::save does not create folders, so the hash's folder must exist first.
    QDir().mkpath(QFileInfo(file).path());
    image.save(file, "PNG");
    return relative;
}

QImage solid(int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

} // namespace LibraryImages
