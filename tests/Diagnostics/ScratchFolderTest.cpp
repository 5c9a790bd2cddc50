#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Diagnostics/ScratchFolder.h"
#include "Support/TemporaryFolderOverride.h"

namespace {

TEST(ScratchFolder, CreatesPrivateFoldersAndRemovesThemWithoutFollowingLinks)
{
    const std::optional<QString> scratch = ScratchFolder::create(QStringLiteral("fenwix-selftest-"));
    ASSERT_TRUE(scratch);
    const QFileInfo info(*scratch);
    EXPECT_EQ(QDir::cleanPath(info.absolutePath()), QDir::cleanPath(QDir::tempPath()));
    EXPECT_TRUE(info.fileName().startsWith("fenwix-selftest-"));
    EXPECT_EQ(info.fileName().mid(16), info.fileName().mid(16).toUpper());
    EXPECT_EQ(info.permissions() & 0x0077, 0); // no group or other bits

    // A link inside points at a folder that must survive.
    QTemporaryDir outside;
    QFile keep(outside.filePath("keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    ASSERT_TRUE(QFile::link(outside.path(), *scratch + "/link"));
    EXPECT_TRUE(ScratchFolder::remove(*scratch));
    EXPECT_FALSE(QFileInfo::exists(*scratch));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.txt")));
}

TEST(ScratchFolder, RefusesAnythingButItsOwnFolders)
{
    QTemporaryDir elsewhere; // under the temp folder, but not a known prefix
    const std::optional<QString> real = ScratchFolder::create(QStringLiteral("fenwix-panel-"));
    ASSERT_TRUE(real);
    const QString link = QDir::tempPath() + "/fenwix-rows-LINK" + QFileInfo(*real).fileName();
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));
    QDir(elsewhere.path()).mkpath("fenwix-selftest-NESTED");
    const std::optional<QString> unknown = ScratchFolder::create(QStringLiteral("tavrix-other-"));
    ASSERT_TRUE(unknown);

    const QString refused[] = {
        elsewhere.path(),                                      // unknown prefix
        *unknown,                                              // unknown prefix
        link,                                                  // a link with a known prefix
        elsewhere.filePath("fenwix-selftest-NESTED"),          // not a direct child of the temp folder
        QDir::tempPath() + "/fenwix-selftest-",                // the prefix alone
        QDir::tempPath() + "/fenwix-selftest-MISSING",         // nothing there
        "/",
        QDir::tempPath(),
        *real + "/..",
    };
    for (const QString& path : refused) {
        EXPECT_FALSE(ScratchFolder::remove(path)) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath("fenwix-selftest-NESTED")));
    EXPECT_TRUE(QFileInfo(*unknown).isDir());
    EXPECT_TRUE(QFileInfo(*real).isDir());
    QFile::remove(link);
    QDir(*unknown).removeRecursively();
    EXPECT_TRUE(ScratchFolder::remove(*real));
}

// Qt answers an empty temporary path for a TMPDIR that names no folder; scratch folders then go to /tmp,
// never to the root folder.
TEST(ScratchFolder, AnUnusableTemporaryFolderFallsBackToTmp)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString unusable[] = {"/nonexistent/dir", dir.filePath("file"), dir.filePath("missing"), "/", "relative/dir"};
    for (const QString& tmpdir : unusable) {
        const TemporaryFolderOverride override(tmpdir);
        const std::optional<QString> scratch = ScratchFolder::create(QStringLiteral("fenwix-rows-"));
        ASSERT_TRUE(scratch) << tmpdir.toStdString();
        EXPECT_EQ(QFileInfo(*scratch).absolutePath(), "/tmp") << tmpdir.toStdString();
        EXPECT_TRUE(ScratchFolder::remove(*scratch)) << tmpdir.toStdString();
        EXPECT_FALSE(QFileInfo::exists(*scratch));
    }
    // A usable one is kept as it is.
    const TemporaryFolderOverride override(dir.path());
    EXPECT_EQ(ScratchFolder::root(), QDir(dir.path()).canonicalPath());
}

} // namespace
