#include <QBuffer>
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

    Path request(const QString& path)
    {
        Latch<Path> done;
        cache.favicon(server.url(path), store, [&done](Path p) { done.set(std::move(p)); });
        return done.wait();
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
    std::shared_future<void> released = release.get_future().share();
    const QByteArray icon = pngOf({16, 16}, Qt::green);
    server.route("/shared.png", [released, icon](const LocalHttpServer::Request&, LocalHttpServer::Reply& reply) {
        released.wait();
        reply.send(200, icon, {{"Content-Type", "image/png"}});
    });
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
