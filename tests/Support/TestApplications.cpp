#include "Support/TestApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace TestApplications {

QString folder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
}

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QByteArray desktopEntry(const char* name)
{
    return QByteArray("[Desktop Entry]\nType=Application\nExec=true %U\nName=") + name
        + "\nMimeType=text/plain;x-scheme-handler/https;\n";
}

void install()
{
    // The system data folders are replaced by one that only keeps the MIME database (types, aliases,
    // parents), for as long as the process runs. (The system config folder is the process's own already.)
    static QTemporaryDir systemData;
    static const bool linked = QFile::link("/usr/share/mime", systemData.filePath("mime"));
    Q_UNUSED(linked);
    setenv("XDG_DATA_DIRS", QFile::encodeName(systemData.path()).constData(), 1);
    writeFile(folder() + "/org.example.Viewer.desktop", desktopEntry("Viewer"));
    writeFile(folder() + "/org.example.Editor.desktop", desktopEntry("Editor"));
    // What update-desktop-database writes from the entries' MimeType lines; GIO lists handlers from it.
    writeFile(folder() + "/mimeinfo.cache",
        "[MIME Cache]\ntext/plain=org.example.Viewer.desktop;org.example.Editor.desktop;\n"
        "x-scheme-handler/https=org.example.Viewer.desktop;org.example.Editor.desktop;\n");
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list",
        "[Default Applications]\ntext/plain=org.example.Editor.desktop;\n"
        "x-scheme-handler/https=org.example.Viewer.desktop;\n");
}

} // namespace TestApplications
