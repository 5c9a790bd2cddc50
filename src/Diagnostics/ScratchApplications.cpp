/*
 * Sets up a small set of desktop entries and default handlers in a given folder, then points this
 * process's XDG data and config folders at it, so application lookups made afterwards find known
 * answers.
 */
#include "Diagnostics/ScratchApplications.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace ScratchApplications {

namespace {

bool write(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // flush() is part of the test because write() may only fill the buffer, and a full disk would
    // show later.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() && file.flush();
}

QByteArray entry(const char* name, const char* types)
{
    // "true" stands in for the program: the checks resolve applications, they never start one.
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true %U\nMimeType=" + types + "\n";
}

} // namespace

bool install(const QString& folder)
{
    const QString data = folder + QStringLiteral("/data");
    const QString config = folder + QStringLiteral("/config");
    const QString applications = data + QStringLiteral("/applications");
    if (!QDir().mkpath(applications) || !QDir().mkpath(config))
        return false;
    // Editor and Notepad both declare text/plain, and mimeapps.list makes Editor the default. The
    // names in that list must equal the entries' file names, or the defaults point nowhere.
    const bool written = write(applications + "/app.tavrix.check.Browser.desktop", entry("Browser", "x-scheme-handler/https;x-scheme-handler/http;"))
        && write(applications + "/app.tavrix.check.Editor.desktop", entry("Editor", "text/plain;"))
        && write(applications + "/app.tavrix.check.Notepad.desktop", entry("Notepad", "text/plain;"))
        && write(config + "/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/https=app.tavrix.check.Browser.desktop;\n"
            "x-scheme-handler/http=app.tavrix.check.Browser.desktop;\ntext/plain=app.tavrix.check.Editor.desktop;\n");
    setenv("XDG_DATA_HOME", QFile::encodeName(data).constData(), 1);
    setenv("XDG_CONFIG_HOME", QFile::encodeName(config).constData(), 1);
    return written;
}

} // namespace ScratchApplications
