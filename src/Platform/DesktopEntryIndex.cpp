/*
 * Reads the desktop entries below the applications folders in the constructor and answers lookups
 * from memory afterwards. The folders are scanned in the order given; a file whose identity is
 * still free is parsed and stored in a vector, with a hash from identity to position beside it.
 * Lookups by window class go from strict matches to loose ones, and the lookup by app id falls
 * back on them.
 */
#include "Platform/DesktopEntryIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTextStream>

#include "Platform/DesktopExec.h"

namespace {

QStringList standardFolders()
{
    // Highest priority first: an entry in the user's folder hides one of the same id elsewhere.
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

// "Name[de_DE]", then "Name[de]", then "Name".
QString localisedValue(const QHash<QString, QString>& values, const QString& key)
{
    const QString locale = QLocale::system().name();
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    for (const QString& candidate : {key + "[" + locale + "]", key + "[" + language + "]", key}) {
        // An empty translation counts as missing, so the next, more general key is tried.
        if (auto it = values.constFind(candidate); it != values.constEnd() && !it->isEmpty())
            return *it;
    }
    return {};
}

} // namespace

DesktopEntryIndex::DesktopEntryIndex() : DesktopEntryIndex(standardFolders()) {}

DesktopEntryIndex::DesktopEntryIndex(const QStringList& applicationFolders)
{
    for (const QString& folder : applicationFolders)
        scan(folder);
}

const DesktopEntryIndex& DesktopEntryIndex::shared()
{
    // Built by the first caller and kept until the process ends, so entries installed later do not
    // show up in it.
    static const DesktopEntryIndex index;
    return index;
}

void DesktopEntryIndex::scan(const QString& folder)
{
    const QDir root(folder);
    QDirIterator it(folder, {"*.desktop"}, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The id of "folder/kde/foo.desktop" is "kde-foo".
        QString identity = root.relativeFilePath(path);
        identity.chop(int(sizeof(".desktop") - 1));
        identity.replace(QLatin1Char('/'), QLatin1Char('-'));
        // The first file to claim an identity keeps it, which is how the order of the folders
        // becomes their priority. A file that parse() refuses claims nothing, so a later folder
        // can still supply that identity.
        if (byIdentity_.contains(identity))
            continue;
        if (auto entry = parse(path, identity)) {
            // Taken before the push, the size is the position the new entry gets. The hash stores
            // positions rather than pointers because the vector moves its entries as it grows.
            byIdentity_.insert(identity, qsizetype(entries_.size()));
            entries_.push_back(std::move(*entry));
        }
    }
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::parse(const QString& path, const QString& identity)
{
    QFile file(path);
    // The size is checked before reading, so an oversized file is never loaded; a file of exactly
    // kMostBytes still passes.
    if (file.size() > kMostBytes || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    return parse(path, identity, file.readAll());
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::parse(const QString& path, const QString& identity,
    const QByteArray& contents)
{
    if (contents.size() > kMostBytes)
        return std::nullopt;
    QHash<QString, QString> values;
    bool inMainGroup = false;
    QTextStream in(contents);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Keys of other groups, such as "[Desktop Action new]", are skipped; otherwise an
            // action's Name or Exec would replace the application's own.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Splits at the first "=", so "Exec=env A=1 foo" gives the value "env A=1 foo". A line
        // that starts with "=" has no key and is dropped, and a key given twice keeps its last
        // value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inMainGroup && eq > 0)
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    // An entry without a Type is taken for an application; one that names another type, such as
    // Link, is refused.
    if (values.value("Type") != QLatin1String("Application") && !values.value("Type").isEmpty())
        return std::nullopt;
    const bool hidden = values.value("NoDisplay") == QLatin1String("true") || values.value("Hidden") == QLatin1String("true");
    // "/usr/bin/mousepad %F" gives "mousepad". With a missing Exec or broken quoting the decoded
    // list is empty, value(0) yields an empty string and the program stays empty.
    const QString program = QFileInfo(DesktopExec::decode(values.value("Exec")).value(0)).fileName();
    const bool terminal = values.value("Categories").split(QLatin1Char(';')).contains(QLatin1String("TerminalEmulator"));
    return Entry{identity, path, localisedValue(values, "Name"), values.value("StartupWMClass"), values.value("Icon"),
        hidden, program, terminal};
}

const DesktopEntryIndex::Entry* DesktopEntryIndex::entry(const QString& identity) const
{
    const auto it = byIdentity_.constFind(identity);
    // The pointer leads into entries_, which is filled during construction alone, so it holds as
    // long as the index lives.
    return it == byIdentity_.constEnd() ? nullptr : &entries_[size_t(*it)];
}

std::optional<QString> DesktopEntryIndex::identityForWindowClass(const QString& instance, const QString& windowClass) const
{
    const QStringList names = {instance, windowClass};
    for (const QString& name : names) {
        if (name.isEmpty())
            continue;
        for (const Entry& e : entries_) {
            if (e.startupWMClass == name)
                return e.identity;
        }
    }
    for (const QString& name : names) {
        if (!name.isEmpty() && entry(name))
            return name;
    }
    // The first entry one of whose `keys` is the instance, else the class, without regard to case.
    const auto byKeys = [&](auto keys) -> std::optional<QString> {
        // The instance is compared with all entries before the class gets its turn, so the name
        // decides first and the order of the folders second.
        for (const QString& name : names) {
            if (name.isEmpty())
                continue;
            for (const Entry& e : entries_) {
                for (const QString& key : keys(e)) {
                    if (!key.isEmpty() && key.compare(name, Qt::CaseInsensitive) == 0)
                        return e.identity;
                }
            }
        }
        return std::nullopt;
    };
    if (auto found = byKeys([](const Entry& e) { return QStringList{e.identity, e.startupWMClass}; }))
        return found;
    // Entries without StartupWMClass whose windows carry only the program's name: a reverse-domain id
    // ends in it, or Exec runs it.
    if (auto found = byKeys([](const Entry& e) { return QStringList{e.identity.section(QLatin1Char('.'), -1)}; }))
        return found;
    // Comes last as the loosest test: entries that run the same program, such as a shared
    // launcher, match alike and the first one read wins.
    return byKeys([](const Entry& e) { return QStringList{e.program}; });
}

std::optional<QString> DesktopEntryIndex::identityForAppId(const QString& appId) const
{
    QString id = appId.trimmed();
    if (id.endsWith(QLatin1String(".desktop")))
        id.chop(int(sizeof(".desktop") - 1));
    if (id.isEmpty())
        return std::nullopt;
    // The Wayland convention: a program's app id is its desktop-file id.
    if (entry(id))
        return id;
    // An id without dots is its own last part, so both names are then the same and the second pass
    // merely repeats the first.
    return identityForWindowClass(id, id.section(QLatin1Char('.'), -1));
}
