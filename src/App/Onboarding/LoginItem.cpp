#include "App/Onboarding/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <optional>

#include "Enrichment/KeyFile.h"
#include "Platform/DesktopEntryLoader.h"
#include "Platform/DesktopExec.h"
#include "Util/Log.h"

namespace {

const QString desktopGroup = QStringLiteral("Desktop Entry");

// The user's folder first, then the folders of $XDG_CONFIG_DIRS.
QStringList autostartFolders()
{
    QStringList folders;
    for (const QString& root : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        folders << root + "/autostart";
    return folders;
}

QString userAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/autostart";
}

bool systemEntryExists()
{
    const QStringList folders = autostartFolders();
    return std::any_of(folders.begin() + (folders.isEmpty() ? 0 : 1), folders.end(), [](const QString& folder) {
        return QFileInfo::exists(folder + "/" + LoginItem::entryFileName());
    });
}

// A program that exists and is this application (the same file, or one of the same name such as an
// installed copy), so an entry that would start nothing, or something else, never reads as on.
bool startsTavrix(const QString& program)
{
    const QString resolved = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    const QFileInfo info(resolved);
    if (resolved.isEmpty() || !info.isFile() || !info.isExecutable())
        return false;
    const QFileInfo self(QCoreApplication::applicationFilePath());
    return info.canonicalFilePath() == self.canonicalFilePath() || info.fileName() == self.fileName();
}

bool entryIsEnabled(const QString& path)
{
    const KeyFile entry = KeyFile::load(path, 64 * 1024);
    if (!entry.hasGroup(desktopGroup) || entry.value(desktopGroup, "Type") != QLatin1String("Application"))
        return false;
    if (entry.value(desktopGroup, "Hidden") == QLatin1String("true")
        || entry.value(desktopGroup, "X-GNOME-Autostart-enabled") == QLatin1String("false"))
        return false;
    const QStringList command = DesktopExec::decode(entry.value(desktopGroup, "Exec"));
    // Read as the desktop reads it too: GLib refuses some entries that our decoder takes (a "%" in
    // the program's path), and the desktop would then start nothing.
    return !command.isEmpty() && startsTavrix(command.first()) && DesktopEntryLoader::loads(path);
}

// Writes the user's entry in one step: a reader sees the old file or the new one, never a part.
std::optional<QString> writeEntry(const QByteArray& body)
{
    if (!QDir().mkpath(userAutostartFolder()))
        return QCoreApplication::translate("LoginItem", "Could not create the folder %1.").arg(userAutostartFolder());
    QSaveFile file(LoginItem::userEntryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

QByteArray enabledEntry(const QString& program)
{
    const QString exec = DesktopExec::encode({program});
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tavrix\n"
           "Exec=" + exec.toUtf8() + "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

LoginItem::State failed(const char* request, const QString& message)
{
    Log::error(Log::ui(), "login item %s failed: %s", request, qPrintable(message));
    return LoginItem::State::unavailable(message);
}

} // namespace

QString LoginItem::entryFileName()
{
    return QStringLiteral("app.tavrix.Tavrix.desktop");
}

QString LoginItem::userEntryPath()
{
    return userAutostartFolder() + "/" + entryFileName();
}

LoginItem::State LoginItem::status()
{
    for (const QString& folder : autostartFolders()) {
        const QString path = folder + "/" + entryFileName();
        if (QFileInfo::exists(path))
            return entryIsEnabled(path) ? State::on() : State::off();
    }
    return State::off();
}

LoginItem::State LoginItem::set(bool enabled)
{
    return set(enabled, QCoreApplication::applicationFilePath());
}

LoginItem::State LoginItem::set(bool enabled, const QString& program)
{
    if (enabled) {
        if (status().isOn())
            return State::on();
        if (const auto error = writeEntry(enabledEntry(program)))
            return failed("register", *error);
        if (!DesktopEntryLoader::loads(userEntryPath()))
            return failed("register", QCoreApplication::translate("LoginItem",
                "The desktop cannot load the entry %1, so it would not start Tavrix at login.").arg(userEntryPath()));
        return status();
    }
    const QString path = userEntryPath();
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {
        QFile file(path);
        if (!file.remove())
            return failed("unregister", file.errorString());
    }
    // An entry of the same name in the system folders is switched off by a hidden one of ours.
    if (systemEntryExists()) {
        if (const auto error = writeEntry("[Desktop Entry]\nType=Application\nName=Tavrix\nHidden=true\n"))
            return failed("unregister", *error);
    }
    return status();
}
