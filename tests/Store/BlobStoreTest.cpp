/*
 * Checks a store that files bytes under the SHA-256 of their content. Most tests go through one
 * fixture: they store bytes, take the relative path that comes back, and look at the file under
 * the temporary folder directly, so a wrong path or content shows on disk. The last two follow
 * leases, which mark a path as in use until every lease naming it has ended.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Store/BlobStore.h"

namespace {

QByteArray read(const QString& path)
{
    QFile f(path);
    // The marker tells a file that can't be opened from an empty one, which reads as no bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void overwrite(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class BlobStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Members are built in the order declared: the paths need the folder, and the store takes its
    // own copy of the paths.
    LibraryPaths paths{dir.path()};
    BlobStore blobs{std::make_shared<const LibraryPaths>(paths)};
};

} // namespace

TEST(BlobStoreHash, IsLowerCaseSha256)
{
    EXPECT_EQ(BlobStore::hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(BlobStore::hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(BlobStoreTest, PathsFollowFolderDigestAndExtension)
{
    const QString digest = BlobStore::hash("png bytes");
    const QString tail = digest.left(2) + "/" + digest;
    EXPECT_EQ(blobs.store("png bytes", "png", BlobStore::Directory::blobs), "Blobs/" + tail + ".png");
    EXPECT_EQ(blobs.store("png bytes", "png", BlobStore::Directory::thumbnails), "Thumbnails/" + tail + ".png");
    // An empty extension still leaves the dot after the digest.
    EXPECT_EQ(blobs.store("png bytes", "", BlobStore::Directory::blobs), "Blobs/" + tail + ".");
    EXPECT_EQ(blobs.store("png bytes", "PNG", BlobStore::Directory::blobs), "Blobs/" + tail + ".PNG");
    for (const QString& rel : {"Blobs/" + tail + ".png", "Thumbnails/" + tail + ".png", "Blobs/" + tail + "."}) {
        EXPECT_EQ(read(dir.filePath(rel)), "png bytes");
        EXPECT_TRUE(paths.resolve(rel).has_value());
    }
}

TEST_F(BlobStoreTest, TheSameBytesAreWrittenOnce)
{
    const QString rel = blobs.store("content", "bin", BlobStore::Directory::blobs);
    // Different bytes under the same digest act as a marker: a second write would bring "content"
    // back.
    overwrite(dir.filePath(rel), "changed");
    EXPECT_EQ(blobs.store("content", "bin", BlobStore::Directory::blobs), rel);
    EXPECT_EQ(read(dir.filePath(rel)), "changed"); // not written again
    // "Blobs/" is six characters, so mid(6, 2) is the digest's two-digit subfolder; a leftover
    // temporary file would count there too.
    EXPECT_EQ(QDir(dir.filePath("Blobs/" + rel.mid(6, 2))).entryList(QDir::Files).size(), 1);
}

TEST_F(BlobStoreTest, EmptyBytesAreStored)
{
    const QString rel = blobs.store("", "txt", BlobStore::Directory::blobs);
    EXPECT_TRUE(QFileInfo(dir.filePath(rel)).isFile());
    EXPECT_EQ(QFileInfo(dir.filePath(rel)).size(), 0);
}

TEST_F(BlobStoreTest, AMissingFolderIsRecreated)
{
    paths.createDirectories();
    ASSERT_TRUE(QDir(paths.blobsDir()).removeRecursively());
    const QString rel = blobs.store("again", "png", BlobStore::Directory::blobs);
    EXPECT_EQ(read(dir.filePath(rel)), "again");
}

TEST_F(BlobStoreTest, ExtensionsThatLeaveTheFolderAreRefused)
{
    for (const QString& ext : {QString("/../../x"), QString("a/b"), QString("png") + QChar(0)})
        EXPECT_THROW(blobs.store("x", ext, BlobStore::Directory::blobs), std::runtime_error);
    // The refusal comes before any folder is made.
    EXPECT_FALSE(QFileInfo::exists(paths.blobsDir()));
}

TEST_F(BlobStoreTest, AnUnwritableFolderThrows)
{
    QFile blocker(dir.filePath("Blobs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    EXPECT_THROW(blobs.store("x", "png", BlobStore::Directory::blobs), std::runtime_error);
}

TEST_F(BlobStoreTest, ALeaseCoversItsFilesUntilItEnds)
{
    QString rel;
    {
        BlobStore::Lease lease;
        rel = blobs.store("leased", "png", BlobStore::Directory::blobs, &lease);
        // Storing again under the same lease must not upset the release at the end of the scope.
        blobs.store("leased", "png", BlobStore::Directory::blobs, &lease);
        EXPECT_TRUE(blobs.isLeased(rel));
        {
            BlobStore::Lease other;
            blobs.store("leased", "png", BlobStore::Directory::blobs, &other);
        }
        // The other lease has ended, but the first still covers the shared file.
        EXPECT_TRUE(blobs.isLeased(rel));
    }
    EXPECT_FALSE(blobs.isLeased(rel));
    blobs.store("leased", "png", BlobStore::Directory::blobs);
    EXPECT_FALSE(blobs.isLeased(rel));
}

TEST_F(BlobStoreTest, AHeldFileStaysLeasedAfterItsWritersLeaseEnds)
{
    BlobStore::Lease holder;
    QString rel;
    {
        BlobStore::Lease writer;
        rel = blobs.store("held", "png", BlobStore::Directory::thumbnails, &writer);
        // Held while the writer's lease is still alive, so the file is never without a lease in
        // between.
        blobs.hold(rel, holder);
    }
    EXPECT_TRUE(blobs.isLeased(rel));
    // Releasing early hands back the paths the lease covered and ends its cover, though the holder
    // is still in scope.
    EXPECT_EQ(holder.release(), QStringList{rel});
    EXPECT_FALSE(blobs.isLeased(rel));
}
