/*
 * Swaps the process's TMPDIR for the life of the object, and builds a folder path short enough to
 * exist yet too long for a scratch folder beneath it.
 */
#include "Support/TemporaryFolderOverride.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <climits>

TemporaryFolderOverride::TemporaryFolderOverride(const QString& path)
    : saved_(qgetenv("TMPDIR"))
    , wasSet_(qEnvironmentVariableIsSet("TMPDIR"))
{
    qputenv("TMPDIR", QFile::encodeName(path));
}

TemporaryFolderOverride::~TemporaryFolderOverride()
{
    if (wasSet_)
        qputenv("TMPDIR", saved_);
    else
        qunsetenv("TMPDIR");
}

QString TemporaryFolderOverride::tooDeepForAScratchName(const QTemporaryDir& under)
{
    // A scratch name adds "/" + a prefix of about 16 characters + a 36-character id.
    const qsizetype length = PATH_MAX - 40;
    QString path = QDir(under.path()).canonicalPath();
    // Parts of 200 stay below the 255-byte limit on one name. With a PATH_MAX of 4096 and a
    // 20-character start, twenty rounds of 201 reach 4040 and the last adds 16, giving 4056.
    for (qsizetype room = length - path.size() - 1; room > 0; room = length - path.size() - 1)
        path += QLatin1Char('/') + QString(std::min<qsizetype>(200, room), QLatin1Char('d'));
    QDir().mkpath(path);
    return path;
}
