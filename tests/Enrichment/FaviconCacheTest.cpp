#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>

#include "Enrichment/FaviconCache.h"
#include "Store/ClipStore.h"
#include "Support/Latch.h"
#include "Support/LocalHttpServer.h"
#include "Support/TestSession.h"
#include "Support/ImageBytes.h"

namespace {

using Path = std::optional<QString>;

QByteArray pngOf(QSize size, QColor color)
{
    return ImageBytes::solidBytes(size.width(), size.height(), color, "PNG", QImage::Format_RGB32);
}

// A one-pixel GIF padded after its trailer to `size` bytes.
QByteArray gifOfSize(qsizetype size)
{
    QByteArray gif = QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000"
                                         "010001000002024401003b");
    gif.append(QByteArray(size - gif.size(), '\0'));
    return gif;
}

class FaviconCacheTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ClipStore store{LibraryPaths{folder.path() + "/Library"}};
    LocalHttpServer server;
    TestSession session; // goes first, abandoning what still runs
    FaviconCache cache;

    Path request(const QString& path, ClipStore& library)
    {
        Latch<Path> done;
        cache.favicon(server.url(path), library, [&done](Path p) { done.set(std::move(p)); });
        return done.wait();
    }
    Path request(const QString& path) { return request(path, store); }

    // A route that answers with the icon once `release` is set, telling `arrived` of each request.
    void routeHeld(const QByteArray& path, const QByteArray& icon, std::shared_future<void> release,
                   std::function<void()> arrived = [] {})
    {
        server.route(path, [icon, release, arrived](const LocalHttpServer::Request&, LocalHttpServer::Reply& reply) {
            arrived();
            release.wait();
            reply.send(200, icon, {{"Content-Type", "image/png"}});
        });
    }

    static bool storedIn(const ClipStore& library, const Path& relativePath)
    {
        const auto file = relativePath ? library.paths().resolve(*relativePath) : std::nullopt;
        return file && QFile::exists(*file);
    }

    QImage storedImage(const QString& relativePath)
    {
        const auto file = store.paths().resolve(relativePath);
        return file ? QImage(*file) : QImage();
    }
};

TEST_F(FaviconCacheTest, StoresTheThumbnailOfTheIcon)
{
    server.route("/wide.png", LocalHttpServer::content(pngOf({2000, 1000}, Qt::red), "image/png"));
    const Path path = request("/wide.png");
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->startsWith("Thumbnails/"));
    EXPECT_EQ(storedImage(*path).size(), QSize(800, 400));
}

// Fixed: icons were remembered by the icon's host, so every site whose icon lives on a shared host got
// the first site's icon.
TEST_F(FaviconCacheTest, SitesSharingAnIconHostKeepTheirOwnIcons)
{
    server.route("/icons/a.png", LocalHttpServer::content(pngOf({32, 32}, Qt::red), "image/png"));
    server.route("/icons/b.png", LocalHttpServer::content(pngOf({32, 32}, Qt::blue), "image/png"));
    const Path a = request("/icons/a.png");
    const Path b = request("/icons/b.png");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(storedImage(*a).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(storedImage(*b).pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(FaviconCacheTest, RequestsWhileDownloadingShareOneDownload)
{
    std::promise<void> release;
    routeHeld("/shared.png", pngOf({16, 16}, Qt::green), release.get_future().share());
    Latch<Path> first, second;
    cache.favicon(server.url("/shared.png"), store, [&first](Path p) { first.set(p); });
    cache.favicon(server.url("/shared.png"), store, [&second](Path p) { second.set(p); });
    release.set_value();
    ASSERT_TRUE(first.wait().has_value());
    EXPECT_EQ(second.wait(), first.wait());

    // Known now: answered at once, on this thread.
    Path third;
    bool answered = false;
    cache.favicon(server.url("/shared.png"), store, [&](Path p) {
        third = p;
        answered = true;
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(third, first.wait());
    EXPECT_EQ(server.requestCount("/shared.png"), 1);
}

// Fixed: the new icon file had no lease, so a deletion's sweep of unreferenced files that ran between
// the icon's write and its caller's record removed the file the record then named.
TEST_F(FaviconCacheTest, ANewIconOutlivesASweepBeforeItsCallerRecordsIt)
{
    server.route("/swept.png", LocalHttpServer::content(pngOf({24, 24}, Qt::magenta), "image/png"));
    Latch<bool> kept;
    cache.favicon(server.url("/swept.png"), store, [&](Path p) {
        if (!p) {
            kept.set(false);
            return;
        }
        // Meanwhile a sweep of unreferenced files takes up the icon, as when an enrichment whose item went
        // gives up the same file.
        BlobStore::Lease sweep;
        store.blobs().hold(*p, sweep);
        store.abandonFiles(sweep);
        store.recordFavicon("swept.example", *p);
        kept.set(storedImage(*p).pixelColor(0, 0) == QColor(Qt::magenta));
    });
    EXPECT_TRUE(kept.wait());
}

// Fixed: the download wrote the icon through the store it was asked for even when that store had been
// destroyed meanwhile (at quit, or a library closed), a write through a dead object.
TEST_F(FaviconCacheTest, ADownloadEndingAfterItsStoreIsGoneStoresNothing)
{
    QTemporaryDir otherFolder;
    auto closing = std::make_unique<ClipStore>(LibraryPaths{otherFolder.path() + "/Library"});
    const QString thumbnails = closing->paths().thumbnailsDir();
    Latch<bool> arrived;
    std::promise<void> release;
    routeHeld("/late.png", pngOf({16, 16}, Qt::cyan), release.get_future().share(),
              [&arrived] { arrived.set(true); });
    Latch<Path> done;
    cache.favicon(server.url("/late.png"), *closing, [&done](Path p) { done.set(std::move(p)); });
    arrived.wait();
    closing.reset();
    release.set_value();
    EXPECT_FALSE(done.wait().has_value());
    EXPECT_FALSE(QDirIterator(thumbnails, QDir::Files, QDirIterator::Subdirectories).hasNext());

    // The address is not taken as known: this library, still open, downloads it for itself.
    const Path path = request("/late.png");
    EXPECT_TRUE(storedIn(store, path));
}

// Fixed: icons were kept by address alone, so a second library (another --library folder, a test's own)
// was answered with a file stored in the first library's folder, and waited for the first one's download.
TEST_F(FaviconCacheTest, TwoLibrariesAskingForOneIconEachGetAFileInTheirOwnFolder)
{
    QTemporaryDir otherFolder;
    ClipStore other{LibraryPaths{otherFolder.path() + "/Library"}};

    server.route("/one.png", LocalHttpServer::content(pngOf({16, 16}, Qt::red), "image/png"));
    const Path first = request("/one.png");
    const Path second = request("/one.png", other);
    EXPECT_TRUE(storedIn(store, first));
    EXPECT_TRUE(storedIn(other, second));
    EXPECT_EQ(server.requestCount("/one.png"), 2);

    // Both downloads under way at once.
    std::promise<void> release;
    routeHeld("/both.png", pngOf({16, 16}, Qt::blue), release.get_future().share());
    Latch<Path> mine, theirs;
    cache.favicon(server.url("/both.png"), store, [&mine](Path p) { mine.set(std::move(p)); });
    cache.favicon(server.url("/both.png"), other, [&theirs](Path p) { theirs.set(std::move(p)); });
    release.set_value();
    EXPECT_TRUE(storedIn(store, mine.wait()));
    EXPECT_TRUE(storedIn(other, theirs.wait()));
    EXPECT_EQ(server.requestCount("/both.png"), 2);
}

TEST_F(FaviconCacheTest, FailedAddressIsDownloadedAgain)
{
    server.route("/later.png", LocalHttpServer::status(404));
    EXPECT_FALSE(request("/later.png").has_value());
    server.route("/later.png", LocalHttpServer::content(pngOf({16, 16}, Qt::red), "image/png"));
    EXPECT_TRUE(request("/later.png").has_value());
    EXPECT_EQ(server.requestCount("/later.png"), 2);
}

TEST_F(FaviconCacheTest, AddressWithoutHostAnswersNoneAtOnce)
{
    bool answered = false;
    cache.favicon(QUrl("/favicon.ico"), store, [&](Path p) {
        EXPECT_FALSE(p.has_value());
        answered = true;
    });
    EXPECT_TRUE(answered);
}

struct AcceptanceCase {
    const char* name;
    QByteArray bytes;
    bool accepted;
};

void PrintTo(const AcceptanceCase& c, std::ostream* os)
{
    *os << c.name;
}

class IconAcceptanceTest : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(IconAcceptanceTest, AcceptsOnlyImagesOfMoreThanSixtyBytes)
{
    QTemporaryDir folder;
    ClipStore store{LibraryPaths{folder.path() + "/Library"}};
    EXPECT_EQ(FaviconCache::storeIcon(GetParam().bytes, store.blobs()).has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(Icons, IconAcceptanceTest,
                         ::testing::Values(AcceptanceCase{"sixtyBytes", gifOfSize(60), false},
                                           AcceptanceCase{"sixtyOneBytes", gifOfSize(61), true},
                                           AcceptanceCase{"notAnImage", QByteArray(500, 'x'), false},
                                           AcceptanceCase{"png", pngOf({64, 64}, Qt::black), true},
                                           AcceptanceCase{"empty", QByteArray(), false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
