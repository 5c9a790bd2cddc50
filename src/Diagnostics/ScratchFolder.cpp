#include "Diagnostics/ScratchFolder.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/UserDefaults.h"
#include "Util/Log.h"

namespace ScratchFolder {

const QStringList& removablePrefixes()
{
    static const QStringList prefixes = {
        QStringLiteral("fenwix-selftest-"), QStringLiteral("fenwix-rows-"), QStringLiteral("fenwix-panel-"),
        QStringLiteral("fenwix-settings-"), QStringLiteral("fenwix-loadtest-"),
    };
    return prefixes;
}

QString root()
{
    // Qt answers an empty path for a TMPDIR that does not exist, which would put the folders in "/".
    const QString reported = QDir::tempPath();
    const QFileInfo info(reported);
    const bool usable = !reported.isEmpty() && info.isAbsolute() && !info.isRoot() && info.isDir()
        && ::access(QFile::encodeName(reported).constData(), W_OK | X_OK) == 0;
    return usable ? reported : QStringLiteral("/tmp");
}

void settleTemporaryFolder()
{
    const QString usable = root();
    if (usable != QDir::tempPath())
        qputenv("TMPDIR", QFile::encodeName(usable));
}

std::optional<QString> create(const QString& prefix)
{
    const QString path = root() + QLatin1Char('/') + prefix
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0) {
        Log::warning(Log::store(), "could not make the scratch folder %s: %s", qUtf8Printable(path), strerror(errno));
        return std::nullopt;
    }
    return path;
}

bool remove(const QString& path)
{
    namespace fs = std::filesystem;
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The parent is compared as given and as resolved, so "/tmp/../tmp/x" and links to the temp folder
    // count only when they really name it.
    const QString parent = QDir::cleanPath(info.absolutePath());
    const QString temp = QDir::cleanPath(root());
    const bool inTemp = parent == temp || QFileInfo(parent).canonicalFilePath() == QFileInfo(temp).canonicalFilePath();
    const bool known = std::any_of(removablePrefixes().begin(), removablePrefixes().end(),
        [&](const QString& prefix) { return name.startsWith(prefix) && name.size() > prefix.size(); });
    if (!inTemp || !known || name.contains(QLatin1Char('/'))) {
        Log::warning(Log::store(), "refused to remove %s: not a scratch folder", qUtf8Printable(path));
        return false;
    }
    std::error_code error;
    const fs::path target(QFile::encodeName(parent + QLatin1Char('/') + name).toStdString());
    const fs::file_status status = fs::symlink_status(target, error);
    if (error || !fs::is_directory(status) || fs::is_symlink(status)) {
        Log::warning(Log::store(), "refused to remove %s: not a folder", qUtf8Printable(path));
        return false;
    }
    // remove_all never follows symbolic links: a link inside is removed, not what it points at.
    fs::remove_all(target, error);
    if (error) {
        Log::warning(Log::store(), "could not remove %s: %s", qUtf8Printable(path), error.message().c_str());
        return false;
    }
    return true;
}

void useScratchSettings(const QString& folder)
{
    UserDefaults::setConfigRoot(folder);
}

} // namespace ScratchFolder
