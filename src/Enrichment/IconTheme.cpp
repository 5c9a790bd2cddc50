/*
 * Finds an image file for an icon name and a wanted size. findIcon() goes through the preferred
 * theme and those it inherits, takes the closest file from the first theme that has the icon, and
 * then falls back to the pixmaps folders. Parsed themes stay in a map guarded by themesMutex for
 * the life of the process, so later changes to a theme on disk are not seen. The search for files
 * works on copies, outside the lock.
 */
#include "Enrichment/IconTheme.h"

#include "Enrichment/KeyFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <mutex>
#include <optional>
#include <vector>

namespace IconTheme {

namespace {

struct Directory {
    QString path; // relative to the theme's folder
    int size = 0;
    int scale = 1;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;
    enum Type { Fixed, Scalable, Threshold } type = Threshold;

    // How far this folder is from the wanted size, with 0 as a match. At scale 1 and 64 wanted, a
    // Fixed folder of 48 gives 16, and a Threshold folder of 48 with threshold 2 covers 46 to 50
    // and gives 14. A Scalable one from 16 to 256 gives 0, but 44 when 300 is wanted.
    int distance(int wanted) const
    {
        const int w = wanted * scale;
        switch (type) {
        case Fixed:
            return std::abs(size * scale - w);
        case Scalable:
            if (w < minSize * scale)
                return minSize * scale - w;
            if (w > maxSize * scale)
                return w - maxSize * scale;
            return 0;
        case Threshold:
            if (w < (size - threshold) * scale)
                return (size - threshold) * scale - w;
            if (w > (size + threshold) * scale)
                return w - (size + threshold) * scale;
            return 0;
        }
        return 0;
    }
};

struct Theme {
    QStringList roots; // every base folder that holds a folder of this theme
    std::vector<Directory> directories;
    QStringList inherits;
};

std::mutex themesMutex;
QString preferred = QStringLiteral("default");
// An empty optional records a name for which no theme could be read, so the disk is not searched
// for it again.
QHash<QString, std::optional<Theme>> themes;

QStringList baseFolders()
{
    QStringList folders;
    const QString home = QDir::homePath();
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME", home + "/.local/share");
    // The user's folders come before the system's, and readTheme() and lookIn() both keep this
    // order.
    folders << dataHome + "/icons" << home + "/.icons";
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
        folders << dir + "/icons";
    return folders;
}

int toInt(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

std::optional<Theme> readTheme(const QString& name)
{
    Theme theme;
    std::optional<KeyFile> index;
    for (const QString& base : baseFolders()) {
        const QString folder = base + "/" + name;
        if (!QFileInfo(folder).isDir())
            continue;
        // Every folder of the theme counts, with or without an index, but one index describes them
        // all. Icons a user adds in a bare "hicolor" folder are thus found through the system's
        // index.
        theme.roots << folder;
        if (!index && QFileInfo::exists(folder + "/index.theme"))
            index = KeyFile::load(folder + "/index.theme");
    }
    if (!index)
        return std::nullopt;
    const QString group = QStringLiteral("Icon Theme");
    theme.inherits = index->value(group, "Inherits").split(u',', Qt::SkipEmptyParts);
    QStringList names = index->value(group, "Directories").split(u',', Qt::SkipEmptyParts);
    names << index->value(group, "ScaledDirectories").split(u',', Qt::SkipEmptyParts);
    for (const QString& rawName : names) {
        const QString dirName = rawName.trimmed();
        Directory dir;
        dir.path = dirName;
        dir.size = toInt(index->value(dirName, "Size"), 0);
        // Without a positive size there is nothing to measure a distance from, so the entry is
        // left out.
        if (dir.size <= 0)
            continue;
        dir.scale = std::max(1, toInt(index->value(dirName, "Scale"), 1));
        // Without limits of its own, a Scalable folder matches exactly its nominal size.
        dir.minSize = toInt(index->value(dirName, "MinSize"), dir.size);
        dir.maxSize = toInt(index->value(dirName, "MaxSize"), dir.size);
        dir.threshold = toInt(index->value(dirName, "Threshold"), 2);
        const QString type = index->value(dirName, "Type");
        // A missing or unknown type counts as Threshold.
        dir.type = type == "Fixed" ? Directory::Fixed : type == "Scalable" ? Directory::Scalable : Directory::Threshold;
        theme.directories.push_back(dir);
    }
    return theme;
}

// The theme and the themes it inherits, breadth first, ending with "hicolor".
std::vector<Theme> themeChain()
{
    std::lock_guard lock(themesMutex);
    std::vector<Theme> chain;
    QStringList queue{preferred};
    QStringList seen;
    // `seen` stops themes that inherit each other from looping, and at most 16 names are looked
    // at.
    while (!queue.isEmpty() && seen.size() < 16) {
        const QString name = queue.takeFirst().trimmed();
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen << name;
        if (!themes.contains(name))
            themes.insert(name, readTheme(name));
        if (const auto& theme = themes.value(name)) {
            chain.push_back(*theme);
            queue << theme->inherits;
        }
        if (queue.isEmpty() && !seen.contains("hicolor"))
            queue << QStringLiteral("hicolor");
    }
    return chain;
}

// The order is the preference within one folder: png before svg before xpm.
const QStringList extensions{QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("xpm")};

QString lookIn(const Theme& theme, const QString& name, int size)
{
    QString best;
    int bestDistance = std::numeric_limits<int>::max();
    for (const Directory& dir : theme.directories) {
        const int distance = dir.distance(size);
        // Skips the disk check for a folder that cannot improve the result; on a tie the one
        // listed first wins.
        if (distance >= bestDistance)
            continue;
        for (const QString& root : theme.roots) {
            for (const QString& ext : extensions) {
                const QString path = root + "/" + dir.path + "/" + name + "." + ext;
                if (QFileInfo::exists(path)) {
                    best = path;
                    bestDistance = distance;
                    break;
                }
            }
            // Equal only when this root just supplied the file, so an earlier root wins even with
            // a less preferred extension.
            if (bestDistance == distance)
                break;
        }
        if (bestDistance == 0)
            break;
    }
    return best;
}

} // namespace

void setPreferredTheme(const QString& name)
{
    std::lock_guard lock(themesMutex);
    // Takes effect at the next lookup; themes already read stay in the map.
    preferred = name.isEmpty() ? QStringLiteral("default") : name;
}

QString findIcon(const QString& rawName, int size)
{
    if (rawName.isEmpty())
        return {};
    // An absolute path is used as it stands, and the wanted size plays no part.
    if (QDir::isAbsolutePath(rawName))
        return QFileInfo(rawName).isFile() ? rawName : QString();
    if (rawName.contains(u'/'))
        return {};
    QString name = rawName;
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Only a known image extension is removed: "viewer.png" becomes "viewer", while
    // "org.example.Viewer" keeps its last part.
    if (extensions.contains(suffix))
        name.chop(suffix.size() + 1);
    for (const Theme& theme : themeChain()) {
        const QString found = lookIn(theme, name, size);
        // The order of themes outranks size: a 16-pixel icon in the preferred theme beats an exact
        // match in an inherited one.
        if (!found.isEmpty())
            return found;
    }
    // These folders have no size information, so the first existing file is taken.
    for (const QString& base : {QStringLiteral("/usr/local/share/pixmaps"), QStringLiteral("/usr/share/pixmaps")}) {
        for (const QString& ext : extensions) {
            const QString path = base + "/" + name + "." + ext;
            if (QFileInfo::exists(path))
                return path;
        }
    }
    return {};
}

} // namespace IconTheme
