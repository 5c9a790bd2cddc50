/*
 * Checks where the library folder is placed, when a legacy folder is moved to the current name,
 * and which relative paths resolve to content files. The fixture points XDG_DATA_HOME at a
 * temporary folder before each test, so defaultPaths looks for and moves folders there and not in
 * the user's data. StoreLog takes over Qt's message handler for a while, so that tests can compare
 * the exact lines logged. The resolve test stands apart and needs no folders.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "Store/LibraryPaths.h"
#include "Util/LaunchOptions.h"

namespace {

// Collects the lines written to the "store" log category while it lives.
class StoreLog {
public:
    // The old list is cleared first, because it is static and outlives each log. Qt has one
    // handler per process, so the previous one must be put back at the end.
    StoreLog() { lines().clear(); previous_ = qInstallMessageHandler(&StoreLog::handle); }
    ~StoreLog() { qInstallMessageHandler(previous_); }
    // Qt takes a plain function pointer with no context, so the handler can reach the list only
    // through static storage.
    static QStringList& lines() { static QStringList l; return l; }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // The category may be null, so it is tested first. Messages of other categories are
        // dropped while the log lives.
        if (context.category && QByteArray(context.category) == "app.tavrix.store")
            lines() << message;
    }
    QtMessageHandler previous_;
};

class LibraryPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment belongs to the whole process, so the old value is kept for TearDown.
        previousDataHome = qgetenv("XDG_DATA_HOME");
        setenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")).constData(), 1);
        QDir().mkpath(dir.filePath("data"));
        setArguments({"tavrix"});
    }
    // Later tests (and the desktop's application folders they install) use the process's data folder.
    void TearDown() override { qputenv("XDG_DATA_HOME", previousDataHome); }
    QByteArray previousDataHome;
    QString data(const QString& rel) const { return dir.filePath("data/" + rel); }
    void setArguments(std::vector<std::string> args) { options = LaunchOptions(std::move(args)); }
    QTemporaryDir dir;
    LaunchOptions options;
};

} // namespace

TEST_F(LibraryPathsTest, LibraryArgumentChoosesTheFolder)
{
    const QString previous = QDir::currentPath();
    // A relative --library is taken from the working folder, so the test sets a known one.
    QDir::setCurrent(dir.path());
    // The rules shown: an argument without a value falls back to the default folder, the first of
    // two wins, the option is found even in first place, and "~" is not expanded.
    const struct {
        std::vector<std::string> args;
        QString expected;
    } cases[] = {
        {{"tavrix", "--library"}, data("Tavrix")},
        {{"tavrix", "--library", "lib"}, dir.filePath("lib")},
        {{"tavrix", "--library", "/abs/one", "--library", "/abs/two"}, "/abs/one"},
        {{"--library", "first", "x"}, dir.filePath("first")},
        {{"tavrix", "--library", "~/x"}, dir.filePath("~/x")},
    };
    for (const auto& c : cases) {
        setArguments(c.args);
        EXPECT_EQ(LibraryPaths::defaultPaths(options).root, c.expected);
    }
    // The folder goes with the test; later tests (and the processes they start) need a working folder.
    QDir::setCurrent(previous);
}

// An explicit folder leaves the data folder untouched: the legacy one stays and no new one
// appears.
TEST_F(LibraryPathsTest, LibraryArgumentNeverMovesTheLegacyFolder)
{
    QDir().mkpath(data("Fenwix"));
    setArguments({"tavrix", "--library", dir.filePath("lib").toStdString()});
    LibraryPaths::defaultPaths(options);
    EXPECT_TRUE(QFileInfo::exists(data("Fenwix")));
    EXPECT_FALSE(QFileInfo::exists(data("Tavrix")));
}

TEST_F(LibraryPathsTest, LegacyFolderIsMovedOnceAndLogged)
{
    QDir().mkpath(data("Fenwix/Blobs"));
    QFile db(data("Fenwix/fenwix.sqlite"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write("library");
    db.close();

    StoreLog log;
    EXPECT_EQ(LibraryPaths::defaultPaths(options).root, data("Tavrix"));
    EXPECT_FALSE(QFileInfo::exists(data("Fenwix")));
    QFile moved(data("Tavrix/fenwix.sqlite"));
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "library");
    EXPECT_TRUE(QFileInfo(data("Tavrix/Blobs")).isDir());

    QDir().mkpath(data("Fenwix")); // a later legacy folder is left alone
    LibraryPaths::defaultPaths(options);
    EXPECT_TRUE(QFileInfo::exists(data("Fenwix")));
    // One line for two calls: the second found the new folder present and neither moved nor logged
    // anything.
    EXPECT_EQ(log.lines(), QStringList{"moved library from Fenwix to Tavrix"});
}

TEST_F(LibraryPathsTest, BothFoldersPresentAreLeftAloneSilently)
{
    QDir().mkpath(data("Fenwix"));
    QFile file(data("Tavrix")); // a plain file counts as present too
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    StoreLog log;
    LibraryPaths::defaultPaths(options);
    EXPECT_TRUE(QFileInfo(data("Fenwix")).isDir());
    EXPECT_TRUE(QFileInfo(data("Tavrix")).isFile());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(LibraryPathsTest, AFailedMoveIsLoggedAndNothingIsThrown)
{
    QDir().mkpath(data("Fenwix"));
    // Renaming an entry needs write permission on the folder that holds it, so the parent is made
    // read-only, not the legacy folder.
    QFile::setPermissions(data(""), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A user such as root is not bound by the mode; the move would then succeed and the test would
    // prove nothing.
    if (QFileInfo(data("")).isWritable())
        GTEST_SKIP() << "running with permissions that ignore the folder's mode";
    StoreLog log;
    // The new location is answered even though the move failed.
    EXPECT_EQ(LibraryPaths::defaultPaths(options).root, data("Tavrix"));
    // Write permission comes back before the last check, as the temporary folder cannot be emptied
    // without it.
    QFile::setPermissions(data(""), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(log.lines(), QStringList{"could not move legacy library: Permission denied"});
}

TEST_F(LibraryPathsTest, CreateDirectoriesMakesTheFolders)
{
    LibraryPaths paths{dir.filePath("a/b/lib")};
    paths.createDirectories();
    paths.createDirectories(); // existing folders are no error
    EXPECT_TRUE(QFileInfo(paths.blobsDir()).isDir());
    EXPECT_TRUE(QFileInfo(paths.thumbnailsDir()).isDir());
    EXPECT_EQ(paths.databaseFile(), dir.filePath("a/b/lib/fenwix.sqlite"));

    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder cannot be made beneath a plain file, and unlike a failed legacy move this error
    // does reach the caller.
    EXPECT_THROW(LibraryPaths{dir.filePath("file/lib")}.createDirectories(), std::filesystem::filesystem_error);
}

TEST(LibraryPathsResolve, OnlyContentFilePathsInsideTheLibraryResolve)
{
    const LibraryPaths paths{"/lib"};
    // 64 characters in all, "ab" and 62 times "c", so the matching subfolder is "ab".
    const QString hex = "ab" + QString(62, 'c');
    // A path resolves when it is Blobs or Thumbnails, then the name's first two characters, then
    // 64 lower-case hex digits and a dot. The extension may be empty or just another dot, but a
    // slash or NUL in it is refused. An absolute path is refused even if it points into the
    // library.
    const struct {
        QString rel;
        bool resolves;
    } cases[] = {
        {"Blobs/ab/" + hex + ".png", true},
        {"Thumbnails/ab/" + hex + ".jpg", true},
        {"Blobs/ab/" + hex + ".", true},
        {"Blobs/ab/" + hex + "..", true},
        {"../x", false},
        {"/etc/x", false},
        {"/lib/Blobs/ab/" + hex + ".png", false},
        {"Blobs/ab/../../" + hex + ".png", false},
        {"Blobs/ab/" + hex + ".png/../../x", false},
        {"Blobs/zz/" + QString(64, 'z') + ".png", false},
        {"Blobs/cd/" + hex + ".png", false},              // prefix does not match the name
        {"Blobs/AB/AB" + QString(62, 'C') + ".png", false}, // upper case is not what we write
        {"Other/ab/" + hex + ".png", false},
        {"Blobs/ab/" + hex + ".png" + QChar(0) + "x", false},
        {"Blobs/ab/" + hex, false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel.toStdString());
        const auto resolved = paths.resolve(c.rel);
        EXPECT_EQ(resolved.has_value(), c.resolves);
        if (resolved) {
            // The relative path is appended unchanged to the root.
            EXPECT_EQ(*resolved, "/lib/" + c.rel);
        }
    }
}
