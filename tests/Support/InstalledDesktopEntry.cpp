/*
 * Fills the desktop entry template with a program's path and writes it to the session's
 * applications folder for the object's lifetime.
 */
#include "Support/InstalledDesktopEntry.h"

#include <QDir>
#include <QFile>

InstalledDesktopEntry::InstalledDesktopEntry(const QString& program)
{
    const QString data = qEnvironmentVariable("TAVRIX_SESSION_DATA_HOME");
    const QString folder = data + QStringLiteral("/applications");
    QFile source(QStringLiteral(TAVRIX_DESKTOP_ENTRY_TEMPLATE));
    // Returning here leaves `path_` empty, so the destructor removes nothing.
    if (data.isEmpty() || !QDir().mkpath(folder) || !source.open(QIODevice::ReadOnly))
        return;
    QByteArray text = source.readAll();
    text.replace("@CMAKE_INSTALL_FULL_BINDIR@/tavrix", QFile::encodeName(program));
    // Set before the write, so that a partly written entry is removed too.
    path_ = folder + QStringLiteral("/app.tavrix.Tavrix.desktop");
    QFile entry(path_);
    valid_ = entry.open(QIODevice::WriteOnly | QIODevice::Truncate) && entry.write(text) == text.size();
}

InstalledDesktopEntry::~InstalledDesktopEntry()
{
    if (!path_.isEmpty())
        QFile::remove(path_);
}
