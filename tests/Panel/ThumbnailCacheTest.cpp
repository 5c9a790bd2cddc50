/*
 * Checks how thumbnails are loaded, shared, kept and let go, with real PNG files in temporary
 * libraries and mostly a decoder that counts its calls. A request goes from the cache to a decode
 * in the background and comes back through a callback while the test's event loop runs, or at once
 * if the image is held or there is no library. Tests that need a certain order block the decoder
 * at a gate, change the state and only then release it. The views' request object is tested on top
 * of the same cache, and the bounded image store on its own.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <semaphore>

#include "Panel/ImageCache.h"
#include "Panel/ThumbnailCache.h"
#include "Panel/ThumbnailRequests.h"
#include "Store/ClipStore.h"
#include "Support/FakeMemoryPressure.h"
#include "Support/ImageBytes.h"

namespace {

// A content-file path of the form the library writes.
QString thumbPath(const char* name)
{
    // The first two hex digits of the hash name the folder. The same name gives the same path
    // every time, so tests call this again instead of keeping the result.
    const QString hash = QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Thumbnails/%1/%2.png").arg(hash.left(2), hash);
}

// The tests tell files apart by the decoded size, so files that must not be confused are given
// different sizes.
QImage solid(int w, int h, QColor c = Qt::red)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// The folder is removed with this object. `dir` has to stay above `paths`, which reads its path
// while being initialised.
struct Library {
    QTemporaryDir dir;
    std::shared_ptr<const LibraryPaths> paths = std::make_shared<const LibraryPaths>(LibraryPaths{dir.path()});
    void write(const QString& rel, const QImage& img)
    {
        // The folder named by the hash does not exist yet, and QImage::save creates no folders. A
        // failed ASSERT below leaves only write(), not the test that called it.
        QDir().mkpath(QFileInfo(paths->root + "/" + rel).path());
        ASSERT_TRUE(img.save(paths->root + "/" + rel, "PNG"));
    }
};

// A decoder that counts its calls and can hold every decode until released.
struct CountingDecoder {
    // Atomic because decodes run off the test's thread: a held decode blocks at the gate while the
    // test goes on.
    std::atomic<int> calls{0};
    std::counting_semaphore<100> gate{0};
    // A plain bool that decodes read, so change it only while none can be about to read it.
    bool held = false;
    ThumbnailCache::Decoder fn()
    {
        // Captures `this`, so the decoder has to outlive the cache that uses it; each test
        // declares it first.
        return [this](const QString& file, int maxPixelSize, ThumbnailCache::Frame frame) -> std::optional<QImage> {
            // Counted before the gate, so a decode that is still held is included.
            ++calls;
            if (held)
                gate.acquire();
            return ThumbnailCache::decodeFile(file, maxPixelSize, frame);
        };
    }
};

} // namespace

TEST(ThumbnailCache, TenRequestsForOnePathDecodeOnceAndAnswerAllInOrder)
{
    Library lib;
    lib.write(thumbPath("a"), solid(4, 3));
    CountingDecoder decoder;
    decoder.held = true;
    ThumbnailCache cache(decoder.fn());
    cache.setLibrary(lib.paths);

    std::vector<int> order;
    std::vector<QSize> sizes;
    for (int i = 0; i < 10; ++i)
        cache.image(thumbPath("a"), [&, i](std::optional<QImage> img) {
            // The callback's own index is recorded, so the answers can be checked for order as
            // well as number.
            order.push_back(i);
            sizes.push_back(img ? img->size() : QSize());
        });
    cache.prefetch({thumbPath("a"), thumbPath("a")}); // joins the running load
    EXPECT_EQ(cache.inFlightCount(), 1u);
    // One decode needs one permit. With ten, requests that wrongly started their own decodes would
    // finish and show up in `calls` instead of hanging.
    decoder.gate.release(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 10; }));
    EXPECT_EQ(decoder.calls.load(), 1);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_EQ(sizes[i], QSize(4, 3));
    }
    EXPECT_EQ(cache.inFlightCount(), 0u);

    // Cached now: answered before image() returns, without decoding again.
    bool answered = false;
    cache.image(thumbPath("a"), [&](std::optional<QImage> img) { answered = img.has_value(); });
    EXPECT_TRUE(answered);
    EXPECT_EQ(decoder.calls.load(), 1);
}

TEST(ThumbnailCache, WithoutALibraryEveryRequestIsAnsweredWithNothingAtOnce)
{
    CountingDecoder decoder;
    ThumbnailCache cache(decoder.fn());
    // The outer optional tells whether the callback ran, the inner one whether it brought an
    // image. A single optional could not tell "no image" from "no answer yet".
    std::optional<std::optional<QImage>> got;
    cache.image(thumbPath("a"), [&](std::optional<QImage> img) { got = img; });
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
    EXPECT_EQ(cache.inFlightCount(), 0u);

    got.reset();
    cache.image(std::nullopt, [&](std::optional<QImage> img) { got = img; });
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());

    bool detail = false;
    // Turns true only if the callback runs and has no image.
    cache.detailImage(thumbPath("a"), 2400, [&](std::optional<QImage> img) { detail = !img; });
    EXPECT_TRUE(detail);
    EXPECT_EQ(decoder.calls.load(), 0);
}

TEST(ThumbnailCache, ReadsTheStoresLibraryAlsoForADecodeRunningWhenTheStoreCloses)
{
    QTemporaryDir dir;
    auto store = std::make_unique<ClipStore>(LibraryPaths{dir.filePath("library")});
    const QString file = store->blobs().store(ImageBytes::solidBytes(6, 5, Qt::blue), "png", BlobStore::Directory::thumbnails);
    CountingDecoder decoder;
    decoder.held = true;
    ThumbnailCache cache(decoder.fn());
    cache.setStore(store.get());
    std::optional<std::optional<QImage>> got;
    cache.image(file, [&](std::optional<QImage> img) { got = img; });

    // The gate still holds the decode, so the store is gone before the file is read. The load has
    // to work with the library it was given when it was requested.
    cache.setStore(nullptr);
    store.reset();
    decoder.gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }));
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((*got)->size(), QSize(6, 5));

    // Once the store is handed back, nothing more is read from its folder.
    got.reset();
    // Without this, an image kept from the load above could answer, and the request would say
    // nothing about the library.
    cache.evict(file);
    cache.image(file, [&](std::optional<QImage> img) { got = img; });
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
}

TEST(ThumbnailCache, AMissingFileGivesNothingUntilItExistsAndFailuresAreNotRemembered)
{
    Library lib;
    ThumbnailCache cache;
    cache.setLibrary(lib.paths);
    std::optional<std::optional<QImage>> got;
    cache.image(thumbPath("later"), [&](std::optional<QImage> img) { got = img; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }));
    EXPECT_FALSE(got->has_value());

    // The same path is asked for again with no evict() in between, so a remembered failure would
    // show up here.
    lib.write(thumbPath("later"), solid(8, 8));
    got.reset();
    cache.image(thumbPath("later"), [&](std::optional<QImage> img) { got = img; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }));
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((*got)->size(), QSize(8, 8));
}

TEST(ThumbnailCache, PathsOutsideTheLibraryAreNeverRead)
{
    Library lib;
    QTemporaryDir outside;
    solid(2, 2).save(outside.path() + "/secret.png");
    lib.write(thumbPath("inside"), solid(2, 2));
    CountingDecoder decoder;
    ThumbnailCache cache(decoder.fn());
    cache.setLibrary(lib.paths);
    // One path climbs out at once, one is absolute and one climbs out from within a library
    // folder. The absolute one names a file that exists, so its refusal is not just a missing
    // file.
    const QString escapes[] = {"../x.png", outside.path() + "/secret.png", "Thumbnails/../../secret.png", ""};
    for (const QString& path : escapes) {
        std::optional<std::optional<QImage>> got;
        cache.image(path, [&](std::optional<QImage> img) { got = img; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); })) << path.toStdString();
        EXPECT_FALSE(got->has_value()) << path.toStdString();
    }
    // Refused before the decoder is asked, not after a failed read.
    EXPECT_EQ(decoder.calls.load(), 0);
}

TEST(ThumbnailCache, DetailImagesFitTheMaximumAndAreCachedByTheirOwnKey)
{
    Library lib;
    lib.write(thumbPath("big"), solid(300, 150));
    ThumbnailCache cache;
    cache.setLibrary(lib.paths);
    // One optional is enough here because an image is expected: an answer without one leaves it
    // empty and the wait below times out.
    std::optional<QImage> got;
    cache.detailImage(thumbPath("big"), 100, [&](std::optional<QImage> img) { got = img; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }));
    // The longer side sets the scale: 100 / 300 makes 300 × 150 into 100 × 50.
    EXPECT_EQ(got->size(), QSize(100, 50));
    // The key holds the maximum too, so a detail image does not stand in for the thumbnail of the
    // same file.
    EXPECT_TRUE(cache.cached(ThumbnailCache::detailKey(thumbPath("big"), 100)));
    EXPECT_FALSE(cache.cached(thumbPath("big")));

    got.reset();
    cache.detailImage(thumbPath("big"), 1000, [&](std::optional<QImage> img) { got = img; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }));
    EXPECT_EQ(got->size(), QSize(300, 150)); // never enlarged
}

TEST(ThumbnailCache, EvictDropsTheImageSoTheNextRequestDecodesAgain)
{
    Library lib;
    lib.write(thumbPath("e"), solid(3, 3));
    CountingDecoder decoder;
    ThumbnailCache cache(decoder.fn());
    cache.setLibrary(lib.paths);
    cache.prefetch({thumbPath("e")});
    // A prefetch has no callback, so the end of its load is seen only in the count of running
    // loads.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.inFlightCount() == 0; }));
    EXPECT_TRUE(cache.cached(thumbPath("e")));
    cache.evict(thumbPath("e"));
    EXPECT_FALSE(cache.cached(thumbPath("e")));
    bool done = false;
    cache.image(thumbPath("e"), [&](std::optional<QImage>) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    // One decode for the prefetch and one after the eviction.
    EXPECT_EQ(decoder.calls.load(), 2);
}

TEST(ImageCache, RespectsBothTheEntryAndTheCostLimit)
{
    // Five entries of cost 10 come to 50, far below 1000, so only the limit of three entries acts
    // and "0" and "1" go.
    ImageCache byCount(3, 1000);
    for (int i = 0; i < 5; ++i)
        byCount.insert(QString::number(i), solid(1, 1), 10);
    EXPECT_EQ(byCount.count(), 3u);
    EXPECT_FALSE(byCount.find("0"));
    EXPECT_FALSE(byCount.find("1"));
    EXPECT_TRUE(byCount.find("2")); // now the most recently used
    // The find() above moved "2" to the front, leaving the order 3, 4, 2 from oldest to newest.
    // The insert therefore drops "3".
    byCount.insert("5", solid(1, 1), 10);
    EXPECT_TRUE(byCount.find("2"));
    EXPECT_FALSE(byCount.find("3"));

    // Room for 100 entries, so only the cost limit acts here.
    ImageCache byCost(100, 100);
    byCost.insert("a", solid(1, 1), 60);
    byCost.insert("b", solid(1, 1), 30);
    byCost.insert("c", solid(1, 1), 30); // 120 > 100: "a" goes
    EXPECT_FALSE(byCost.find("a"));
    EXPECT_EQ(byCost.totalCost(), 60);
    byCost.insert("zero", solid(1, 1), 0); // costs at least 1
    EXPECT_EQ(byCost.totalCost(), 61);
    byCost.insert("b", solid(1, 1), 5); // replacing an entry replaces its cost
    // 61 less the old 30 of "b" plus its new 5.
    EXPECT_EQ(byCost.totalCost(), 36);
}

TEST(ThumbnailRequests, APathChangedWhileLoadingNeverShowsTheOldImage)
{
    Library lib;
    lib.write(thumbPath("A"), solid(10, 10, Qt::red));
    lib.write(thumbPath("B"), solid(20, 20, Qt::blue));
    CountingDecoder decoder;
    decoder.held = true;
    ThumbnailCache cache(decoder.fn());
    cache.setLibrary(lib.paths);

    ThumbnailRequests view(cache);
    std::vector<QSize> shown;
    // Records each image the view reports, so one shown only for a moment would be caught too.
    view.onChange = [&] { shown.push_back(view.image() ? view.image()->size() : QSize()); };
    view.setPaths(thumbPath("A"), std::nullopt);
    // A's decode is still held at the gate, so the path changes before A can answer.
    view.setPaths(thumbPath("B"), std::nullopt);
    // One permit for each path: A's load goes on although nobody wants its image any more.
    decoder.gate.release(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.image().has_value(); }));
    QTest::qWait(20); // let A's late answer arrive too
    ASSERT_TRUE(view.image());
    EXPECT_EQ(view.image()->size(), QSize(20, 20));
    for (const QSize& s : shown)
        EXPECT_NE(s, QSize(10, 10));

    // A path that becomes none shows only the background; a failed detail keeps the thumbnail.
    view.setPaths(std::nullopt, std::nullopt);
    EXPECT_FALSE(view.image());
    decoder.held = false;
    view.setPaths(thumbPath("A"), thumbPath("missing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.image().has_value(); }));
    // Gives the failed detail time to answer, as only then could it wrongly take the thumbnail
    // away.
    QTest::qWait(20);
    EXPECT_EQ(view.image()->size(), QSize(10, 10));
}

TEST(ThumbnailRequests, TheDetailImageReplacesTheThumbnail)
{
    Library lib;
    lib.write(thumbPath("thumb"), solid(10, 10));
    lib.write(thumbPath("full"), solid(40, 30));
    ThumbnailCache cache;
    cache.setLibrary(lib.paths);
    ThumbnailRequests view(cache);
    view.setPaths(thumbPath("thumb"), thumbPath("full"));
    // Waits for the size and not just for an image, because the thumbnail may be shown first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.image() && view.image()->size() == QSize(40, 30); }));
}

TEST(ThumbnailCache, ALowMemoryWarningLetsEveryImageGoUntilTheyAreDrawnAgain)
{
    Library lib;
    lib.write(thumbPath("p"), solid(64, 48));
    lib.write(thumbPath("q"), solid(32, 32));
    CountingDecoder decoder;
    ThumbnailCache cache(decoder.fn());
    cache.setLibrary(lib.paths);
    // Held by pointer so that the reporter can be destroyed while the cache lives on.
    auto pressure = std::make_unique<FakeMemoryPressure>();
    cache.followMemoryPressure(*pressure);

    int answers = 0;
    cache.image(thumbPath("p"), [&](std::optional<QImage>) { ++answers; });
    cache.detailImage(thumbPath("q"), ThumbnailCache::detailPixelSize, [&](std::optional<QImage>) { ++answers; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 2; }));
    ASSERT_TRUE(cache.cached(thumbPath("p")));
    ASSERT_TRUE(cache.cached(ThumbnailCache::detailKey(thumbPath("q"), ThumbnailCache::detailPixelSize)));

    // Only "p" is loaded again for each level; "q" went with the first warning and stays out.
    for (MemoryPressure::Level level : {MemoryPressure::Level::low, MemoryPressure::Level::critical}) {
        // Waits for the load's answer, not only for the image in the cache: a request made while a
        // load still runs is answered by that load (its image, even if let go meanwhile).
        bool answered = false;
        cache.image(thumbPath("p"), [&](std::optional<QImage>) { answered = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
        ASSERT_TRUE(cache.cached(thumbPath("p")));
        // The images have to be gone when warn() returns, as the checks below do not wait.
        pressure->warn(level);
        EXPECT_FALSE(cache.cached(thumbPath("p")));
        EXPECT_FALSE(cache.cached(ThumbnailCache::detailKey(thumbPath("q"), ThumbnailCache::detailPixelSize)));
    }

    // Drawn again, an image is decoded again; once the reporter is gone, nothing else happens.
    std::optional<QImage> again;
    cache.image(thumbPath("p"), [&](std::optional<QImage> image) { again = image; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.has_value(); }));
    EXPECT_EQ(again->size(), QSize(64, 48));
    pressure.reset();
    EXPECT_TRUE(cache.cached(thumbPath("p")));
    // Gives the bytes let go. Only "p" is held now: 64 × 48 pixels of 4 bytes are 12288.
    EXPECT_EQ(cache.empty(), int64_t(64 * 48 * 4));
    EXPECT_FALSE(cache.cached(thumbPath("p")));
}

TEST(ThumbnailCache, APictureIsHeldAtTheSizeItIsDrawnAtAndCostsThoseBytes)
{
    Library lib;
    lib.write(thumbPath("shot"), solid(700, 600));
    ThumbnailCache cache;
    cache.setLibrary(lib.paths);
    struct Case {
        const char* name;
        ThumbnailCache::Frame frame;
        QSize decoded;
    };
    // The expected sizes match frame sides raised to multiples of 32, with fractions of a pixel
    // rounded up. The glyph's 20 × 14.4 becomes 32 × 32, and filling it takes the larger scale, 32
    // / 600, so 700 × 600 becomes 38 × 32. The card's 384 × 320 is fitted with the smaller scale,
    // 320 / 600, which gives 374 × 320.
    const Case cases[] = {
        {"a row's glyph, filled", ThumbnailCache::Frame::drawn({20, 14.4}, 1, true), {38, 32}},
        {"the same on a screen of twice the pixels", ThumbnailCache::Frame::drawn({20, 14.4}, 2, true), {64, 55}},
        {"a card, fitted", ThumbnailCache::Frame::drawn({380, 300}, 1, false), {374, 320}},
        {"a frame larger than the picture", ThumbnailCache::Frame::drawn({900, 900}, 1, false), {700, 600}},
        {"the whole picture", {}, {700, 600}},
    };
    int64_t costs = 0;
    for (const Case& c : cases) {
        std::optional<QImage> got;
        cache.image(thumbPath("shot"), [&](std::optional<QImage> image) { got = image; }, c.frame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); })) << c.name;
        EXPECT_EQ(got->size(), c.decoded) << c.name;
        EXPECT_TRUE(cache.cached(thumbPath("shot"), c.frame)) << c.name;
        costs += got->sizeInBytes();
    }
    // The sum matches only if all five are held side by side. The last two have the same size in
    // pixels but different frames, and both count.
    EXPECT_EQ(cache.empty(), costs);

    // A detail image fits its frame as well, and never its maximum.
    std::optional<QImage> detail;
    cache.detailImage(thumbPath("shot"), 100, [&](std::optional<QImage> image) { detail = image; },
        ThumbnailCache::Frame::drawn({380, 300}, 1, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return detail.has_value(); }));
    // Here the maximum is tighter than the frame: 100 / 700 gives 100 × 85.7, rounded up to 86.
    EXPECT_EQ(detail->size(), QSize(100, 86));

    // Deleting the item's file drops every size of it.
    const auto small = ThumbnailCache::Frame::drawn({20, 20}, 1, true);
    bool done = false;
    cache.image(thumbPath("shot"), [&](std::optional<QImage>) { done = true; }, small);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    // Given only the path, yet the image held for the frame `small` has to go.
    cache.evict(thumbPath("shot"));
    EXPECT_FALSE(cache.cached(thumbPath("shot"), small));
}

TEST(ThumbnailCache, PicturesNotDrawnForAWhileAreLetGoWithTheViewsCopies)
{
    Library lib;
    lib.write(thumbPath("old"), solid(64, 48));
    lib.write(thumbPath("new"), solid(32, 32));
    ThumbnailCache cache;
    cache.setLibrary(lib.paths);
    const auto frame = ThumbnailCache::Frame::drawn({64, 48}, 1, false);
    ThumbnailRequests view(cache);
    view.setFrame(frame);
    view.setPaths(thumbPath("old"), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.image().has_value(); }));
    bool done = false;
    cache.image(thumbPath("new"), [&](std::optional<QImage>) { done = true; }, frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));

    // Only "new" is drawn again within the limit: "old" goes, and the view keeps what it shows.
    QTest::qWait(60);
    // This lookup counts as drawing "new" and starts its time again, so it has to come right
    // before letGoUnused().
    ASSERT_TRUE(cache.cached(thumbPath("new"), frame));
    // The result is the bytes let go: 64 × 48 × 4 = 12288, for "old" alone.
    EXPECT_EQ(cache.letGoUnused(std::chrono::milliseconds(40)), int64_t(64 * 48 * 4));
    EXPECT_FALSE(cache.cached(ThumbnailCache::key(thumbPath("old"), frame)));
    EXPECT_TRUE(view.image().has_value());
    EXPECT_FALSE(view.needsLoad());

    // Nothing drawn for the limit: every picture goes, the view's copy too, until it is drawn again.
    QTest::qWait(60);
    EXPECT_EQ(cache.letGoUnused(std::chrono::milliseconds(40)), int64_t(32 * 32 * 4));
    EXPECT_FALSE(cache.cached(ThumbnailCache::key(thumbPath("new"), frame)));
    EXPECT_FALSE(view.image().has_value());
    EXPECT_TRUE(view.needsLoad());
    // Uses the paths and frame set earlier, so they need not be given again.
    view.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.image().has_value(); }));
    EXPECT_EQ(view.image()->size(), QSize(64, 48));
    EXPECT_FALSE(view.needsLoad());
    // The picture was loaded a moment ago, well within a minute, so no bytes are let go.
    EXPECT_EQ(cache.letGoUnused(std::chrono::minutes(1)), 0);
}
