/*
 * Settles which folder holds the library and maps stored relative paths to files in it.
 * defaultPaths picks the folder, renaming a legacy one into place; createDirectories then fills it
 * in. contents sends each stored path through resolve, or a resolver the caller gives, before it
 * opens anything.
 */
#include "Store/LibraryPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "Util/Log.h"
#include "Util/LaunchOptions.h"

namespace {

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool existsNoFollow(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString applicationSupportFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        return data;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace

LibraryPaths LibraryPaths::defaultPaths(const LaunchOptions& options)
{
    if (auto chosen = options.library())
        return LibraryPaths{QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(*chosen)))};
    const QString support = applicationSupportFolder();
    LibraryPaths paths{support + QStringLiteral("/Tavrix")};
    // Must come before createDirectories makes the new root, since a root that exists stops the
    // move.
    migrateLegacyLibrary(support + QStringLiteral("/Fenwix"), paths.root);
    return paths;
}

void LibraryPaths::migrateLegacyLibrary(const QString& from, const QString& to)
{
    if (!existsNoFollow(from) || existsNoFollow(to))
        return;
    // A rename cannot cross file systems; on failure the old folder stays and the new path is used
    // regardless.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        Log::info(Log::store(), "moved library from Fenwix to Tavrix");
    else
        Log::error(Log::store(), "could not move legacy library: %s", std::strerror(errno));
}

void LibraryPaths::createDirectories() const
{
    for (const QString& folder : {root, blobsDir(), thumbnailsDir()})
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()));
}

std::optional<QString> LibraryPaths::resolve(const QString& relativePath) const
{
    // Exactly what BlobStore writes: folder / two digits / the same two digits and 62 more . extension.
    static const QRegularExpression form(
        QStringLiteral("^(Blobs|Thumbnails)/([0-9a-f]{2})/\\2[0-9a-f]{62}\\.[^/\\x{0}]*$"));
    // The text alone decides, not the disk: "Blobs/3f/3f" plus 62 hex digits and ".png" passes,
    // while "Blobs/3f/a0..." fails because the name must repeat its folder's digits.
    if (!form.match(relativePath).hasMatch())
        return std::nullopt;
    return root + QLatin1Char('/') + relativePath;
}

std::optional<QByteArray> LibraryPaths::contents(const std::optional<QString>& relativePath) const
{
    return contents(relativePath, [this](const QString& path) { return resolve(path); });
}

std::optional<QByteArray> LibraryPaths::contents(const std::optional<QString>& relativePath, const Resolver& resolve)
{
    if (!relativePath || relativePath->isEmpty())
        return std::nullopt;
    const std::optional<QString> path = resolve(*relativePath);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives empty bytes, which differ from none.
    return file.readAll();
}
