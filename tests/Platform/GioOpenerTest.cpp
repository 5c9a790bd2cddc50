/*
 * Checks how the opener resolves applications against test desktop entries: the default for a type
 * or a URL, the full list for a type, and which paths count as installed. The fixture installs the
 * entries in SetUp and keeps their folder, from which the tests build the expected paths. The
 * content type test needs no fixture, since it calls a static function.
 */
#include <gtest/gtest.h>

#include "Platform/GioOpener.h"
#include "Support/TestApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

using TestApplications::desktopEntry;
using TestApplications::writeFile;

class GioOpenerTest : public ::testing::Test {
protected:
    QString applications = TestApplications::folder();
    // Members are initialized before SetUp runs, so the opener already exists when this test's
    // install() call is made.
    GioOpener opener;

    void SetUp() override { TestApplications::install(); }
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
    // This copy has the installed entry's file name, so a match on the name alone would wrongly
    // accept it.
    EXPECT_EQ(opener.installedApp(copy), std::nullopt);
    EXPECT_EQ(opener.installedApp(elsewhere.filePath("planted.desktop")), std::nullopt);
    EXPECT_EQ(opener.installedApp(applications + "/org.example.Editor"), std::nullopt);
    EXPECT_FALSE(opener.launch(DesktopApp{"planted.desktop", elsewhere.filePath("planted.desktop"), "Planted"}));
}

TEST(GioOpener, ContentTypeOfAddressesAndFiles)
{
    EXPECT_EQ(GioOpener::contentTypeFor(QUrl("HTTPS://a.example/")), "x-scheme-handler/https");
    // No such file exists, so the type has to come from the name's .txt ending.
    EXPECT_EQ(GioOpener::contentTypeFor(QUrl::fromLocalFile("/nonexistent/notes.txt")), "text/plain");
}
