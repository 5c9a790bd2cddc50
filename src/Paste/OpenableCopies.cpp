/*
 * Stores an item's bytes as a file on disk and returns its path. write checks the id, gets the
 * base from rootFolder, then adds one folder per item; each level must pass ensurePrivateFolder
 * before the next is made beneath it. A failed check, folder or write ends the call with nullopt.
 */
#include "Paste/OpenableCopies.h"

#include "Util/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates `path` with mode 0700 when missing; accepts an existing one only when it is a real folder of
// ours that nobody else may enter.
bool ensurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // lstat does not follow links, so a symbolic link is seen as itself and fails the S_ISDIR test
    // below.
    if (::lstat(native.constData(), &info) != 0) {
        if (::mkdir(native.constData(), 0700) != 0) {
            Log::warning(Log::ui(), "cannot create the folder for opened items: %s", native.constData());
            return false;
        }
        // The failed lstat left info unfilled; reading it again puts a new folder through the same
        // checks as an existing one.
        if (::lstat(native.constData(), &info) != 0)
            return false;
    }
    // 077 selects the group and other bits: 0750 leaves 050 and is refused, 0700 leaves 0.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        Log::warning(Log::ui(), "refusing the folder for opened items (not a private folder of ours): %s",
            native.constData());
        return false;
    }
    return true;
}

} // namespace

namespace OpenableCopies {

std::optional<QString> rootFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty() || !ensurePrivateFolder(runtime))
        return std::nullopt;
    const QString root = runtime + QStringLiteral("/Tavrix");
    if (!ensurePrivateFolder(root))
        return std::nullopt;
    return root;
}

std::optional<QString> write(const QString& itemId, const QString& name, const QString& extension,
    const QByteArray& bytes)
{
    // fromString also accepts the form in braces, 38 characters long; the length test refuses it.
    if (QUuid::fromString(itemId).isNull() || itemId.size() != 36)
        return std::nullopt;
    const auto root = rootFolder();
    if (!root)
        return std::nullopt;
    const QString folder = *root + QLatin1Char('/') + itemId;
    if (!ensurePrivateFolder(folder))
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
    QSaveFile file(path);
    // A short write counts as failure; without commit, an earlier copy at this path stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Log::warning(Log::ui(), "cannot write the temporary copy of an opened item");
        return std::nullopt;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

} // namespace OpenableCopies
