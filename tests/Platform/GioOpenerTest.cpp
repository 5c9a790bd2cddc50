#include <gtest/gtest.h>

#include "Platform/GioOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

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

// The application database of this process only: the test's own data and config folders, and no system
// applications. GIO reads it once, at first use, so this runs before any lookup.
class GioOpenerTest : public ::testing::Test {
protected:
    QString applications = qEnvironmentVariable("XDG_DATA_HOME") + "/applications";
    QTemporaryDir systemData;
    GioOpener opener;

    void SetUp() override
    {
        // The MIME database stays: types, their aliases and parents come from it.
        QFile::link("/usr/share/mime", systemData.filePath("mime"));
        setenv("XDG_DATA_DIRS", QFile::encodeName(systemData.path()).constData(), 1);
        setenv("XDG_CONFIG_DIRS", QFile::encodeName(systemData.path()).constData(), 1);
        writeFile(applications + "/org.example.Viewer.desktop", desktopEntry("Viewer"));
        writeFile(applications + "/org.example.Editor.desktop", desktopEntry("Editor"));
        // What update-desktop-database writes from the entries' MimeType lines; GIO lists handlers from it.
        writeFile(applications + "/mimeinfo.cache",
            "[MIME Cache]\ntext/plain=org.example.Viewer.desktop;org.example.Editor.desktop;\n"
            "x-scheme-handler/https=org.example.Viewer.desktop;org.example.Editor.desktop;\n");
        writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/mimeapps.list",
            "[Default Applications]\ntext/plain=org.example.Editor.desktop;\n"
            "x-scheme-handler/https=org.example.Viewer.desktop;\n");
    }
};

} // namespace

TEST_F(GioOpenerTest, DefaultAndAllApplicationsFromTheAssociations)
{
    const auto editor = opener.defaultForType("text/plain");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->id, "org.example.Editor.desktop");
    EXPECT_EQ(editor->displayName, "Editor");
    EXPECT_EQ(editor->path, QFileInfo(applications + "/org.example.Editor.desktop").canonicalFilePath());

    const auto viewer = opener.defaultForUrl(QUrl("https://a.example/x"));
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->id, "org.example.Viewer.desktop");

    QStringList all;
    for (const DesktopApp& app : opener.allForType("text/plain"))
        all << app.id;
    all.sort();
    EXPECT_EQ(all, (QStringList{"org.example.Editor.desktop", "org.example.Viewer.desktop"}));
    EXPECT_EQ(opener.defaultForType("application/x-nothing-opens-this"), std::nullopt);
}

TEST_F(GioOpenerTest, OnlyInstalledDesktopEntriesAreApplications)
{
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath("org.example.Editor.desktop");
    writeFile(copy, desktopEntry("Editor"));
    writeFile(elsewhere.filePath("planted.desktop"), desktopEntry("Planted"));

    EXPECT_TRUE(opener.installedApp(applications + "/org.example.Editor.desktop"));
    EXPECT_EQ(opener.installedApp(copy), std::nullopt);
    EXPECT_EQ(opener.installedApp(elsewhere.filePath("planted.desktop")), std::nullopt);
    EXPECT_EQ(opener.installedApp(applications + "/org.example.Editor"), std::nullopt);
    EXPECT_FALSE(opener.launch(DesktopApp{"planted.desktop", elsewhere.filePath("planted.desktop"), "Planted"}));
}

TEST(GioOpener, ContentTypeOfAddressesAndFiles)
{
    EXPECT_EQ(GioOpener::contentTypeFor(QUrl("HTTPS://a.example/")), "x-scheme-handler/https");
    EXPECT_EQ(GioOpener::contentTypeFor(QUrl::fromLocalFile("/nonexistent/notes.txt")), "text/plain");
}
