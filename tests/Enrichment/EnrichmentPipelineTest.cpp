/*
 * Runs the enrichment pipeline over rows of a real store and checks what it writes back for
 * images, links, files and applications. The fixture supplies service callbacks that answer
 * nothing; a test replaces the ones it needs, builds a pipeline from them, enriches a stored item,
 * drains the queue and reads the row again. A link's fetched parts are written back on the shared
 * thread pool, so tests that look at them also poll for the link flag. Callbacks can run on worker
 * threads, hence the mutexes, atomics and promises in several tests.
 */
#include "Enrichment/EnrichmentPipeline.h"

#include "Enrichment/ThumbnailMaker.h"
#include "Store/ClipStoreFixture.h"
#include "Support/ImageBytes.h"
#include "Support/LocalHttpServer.h"
#include "Support/LogCapture.h"
#include "Util/ThreadPriority.h"

#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <future>
#include <thread>

namespace {

// Waits (bounded, for a hang rather than a speed goal) until `done` holds, delivering events meanwhile.
bool eventually(const std::function<bool()>& done)
{
    // 3000 rounds of 20 ms bound the wait at about a minute. A plain sleep would not deliver
    // queued events, and a condition that depends on one could then never come true.
    for (int i = 0; i < 3000; ++i) {
        if (done())
            return true;
        QTest::qWait(20);
    }
    // One last look, since the condition may have come true during the final wait.
    return done();
}

// True when the English data sits at the one path looked at, or when TESSDATA_PREFIX is set and
// not empty. The variable alone is enough; the folder it names is not looked into.
bool englishDataInstalled()
{
    return QFileInfo::exists("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata")
        || !qEnvironmentVariableIsEmpty("TESSDATA_PREFIX");
}

// Adds ways to insert rows and to run a pipeline over them. The insert helpers return the item as
// it was stored, so a test can compare it with what `stored` reads after enrichment.
class EnrichmentPipelineTest : public ClipStoreFixture {
protected:
    // Nothing leaves the machine unless a test asks for it: pages and images answer none by default.
    EnrichmentPipeline::Services offline()
    {
        // Callbacks not set here, such as recognizeText, keep their defaults, so a test that uses
        // this set unchanged goes through the pipeline's own decoding and recognition.
        EnrichmentPipeline::Services s;
        s.fetchPage = [this](const QUrl& url, EnrichmentPipeline::PageCompletion completion) {
            // The address is recorded on the calling thread before the completion runs, so a test
            // that has drained the queue finds the fetch in the list.
            std::lock_guard guard(fetchedMutex);
            fetched << url;
            completion(std::nullopt);
        };
        s.fetchImage = [](const QUrl&, EnrichmentPipeline::BytesCompletion completion) { completion(std::nullopt); };
        s.favicon = [](const QUrl&, ClipStore&, EnrichmentPipeline::PathCompletion completion) {
            completion(std::nullopt);
        };
        return s;
    }

    std::unique_ptr<EnrichmentPipeline> makePipeline(EnrichmentPipeline::Services services, bool network = true)
    {
        // The switch is a callable that captures the flag by value, so it keeps its answer after
        // this function has returned.
        return std::make_unique<EnrichmentPipeline>(*store, [network] { return network; }, std::move(services));
    }

    ClipItem insertedImage(const QByteArray& bytes, ItemKind kind = ItemKind::image)
    {
        // The text is cleared because a picture has none, and the blob is stored before the row
        // that refers to it. The extension is png whatever the bytes are, which lets a test keep
        // undecodable content under a picture's name.
        ClipItem item = makeItem({}, kind);
        item.text.reset();
        item.blobPath = store->blobs().store(bytes, "png", BlobStore::Directory::blobs);
        store->insert(item);
        return item;
    }

    ClipItem insertedLink(const QString& address, std::optional<QString> pageURL = {})
    {
        ClipItem item = makeItem(address, ItemKind::link);
        // The preset title lets tests see that a fetched title does not replace one the item
        // already has. A test that needs an untitled link must build its own item.
        item.title = QStringLiteral("Provisional");
        item.source.url = pageURL;
        item.source.domain = QUrl(address).host();
        store->insert(item);
        return item;
    }

    // A row that is gone reads as a default-constructed item, so a test for absence has to ask the
    // store directly.
    ClipItem stored(const ClipItem& item) { return store->item(item.id).value_or(ClipItem{}); }

    // Returns once the queue is drained. Work that the operation handed to other threads may still
    // be outstanding then, so checks on a link's fetched parts need `eventually` as well.
    void run(EnrichmentPipeline& pipeline, const ClipItem& item)
    {
        pipeline.enrich(item);
        pipeline.queue().waitForDone();
    }


    std::mutex fetchedMutex;
    QList<QUrl> fetched;
};

// Goes through the real recogniser: a rendered sentence is stored as a picture and then found by
// one of its words, so the recognised text must be searchable and not merely present in the row.
TEST_F(EnrichmentPipelineTest, AnImagesRecognisedTextIsFoundBySearch)
{
    if (!englishDataInstalled())
        GTEST_SKIP() << "no English recognition data installed";
    const ClipItem image = insertedImage(ImageBytes::encode(ImageBytes::renderedText("Quarterly revenue grew"), "png"));
    auto pipeline = makePipeline(offline());

    run(*pipeline, image);

    const ClipItem result = stored(image);
    EXPECT_EQ(result.ocrText, "Quarterly revenue grew");
    EXPECT_TRUE(result.enrichment.contains(EnrichmentState::thumbnail));
    EXPECT_TRUE(result.enrichment.contains(EnrichmentState::ocr));
    ASSERT_TRUE(result.thumbnailPath.has_value());
    EXPECT_TRUE(QFileInfo::exists(paths.root + "/" + *result.thumbnailPath));
    // A tint is a # and six hexadecimal digits, such as #FF0000, hence seven characters.
    EXPECT_EQ(result.metadata.at("tint").size(), 7);
    EXPECT_FALSE(result.title.has_value()) << "only screenshots take a suggested title";

    const std::vector<ClipItem> found = store->search("revenue");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, image.id);
}

TEST_F(EnrichmentPipelineTest, TheStagesAndTheThreadsTheyStartGiveWayToTheRestOfTheApplication)
{
    // Qt's low thread priority changes nothing on Linux: text recognition and the threads it starts
    // took the processor from captures as if they were one.
    std::atomic<int> stageNice{-100};
    // Both values start at -100, outside the nice range of -20 to 19, so a stage that never ran
    // fails the comparisons below instead of passing with a plausible number.
    std::atomic<int> startedNice{-100};
    auto services = offline();
    services.recognizeText = [&](const QByteArray&) -> std::optional<TextRecognizer::Result> {
        stageNice = ThreadPriority::currentNice();
        // On Linux a new thread inherits the nice value of the thread that creates it, so this one
        // shows whether the lowered weight carries over to helpers started inside a stage.
        std::thread([&] { startedNice = ThreadPriority::currentNice(); }).join();
        return std::nullopt;
    };
    const ClipItem image = insertedImage(ImageBytes::solidBytes(20, 20, Qt::red));
    auto pipeline = makePipeline(services);
    // The suite itself may run under nice.
    const int testNice = ThreadPriority::currentNice();

    run(*pipeline, image);

    // A higher nice value means less processor weight. The comparison is "at least" because a
    // suite started under a still higher value stays there.
    EXPECT_GE(stageNice, ThreadPriority::backgroundNice);
    EXPECT_GE(startedNice, ThreadPriority::backgroundNice);
    EXPECT_EQ(ThreadPriority::currentNice(), testNice) << "the test's own thread stays as it was";
}

TEST_F(EnrichmentPipelineTest, TheSharedPoolKeepsTheNormalWeightWhenAnOperationHandsItWork)
{
    // A link's fetched parts are written back on the shared pool, handed there by the lowered operation:
    // a pool thread started for that would have kept the operation's weight for all the work the rest of
    // the application hands the pool later.
    // The pool starts empty (waitForDone removes its threads), so the hand-over must start a thread; and
    // that thread is kept for the later task (waiting for the pool's work to end would remove it).
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    auto services = offline();
    services.fetchPage = [](const QUrl&, EnrichmentPipeline::PageCompletion completion) {
        LinkMetadata::Result page;
        page.title = "Fetched title";
        completion(page); // on the operation's own thread
    };
    const ClipItem link = insertedLink("https://a.example/post");
    auto pipeline = makePipeline(services);
    run(*pipeline, link);
    ASSERT_TRUE(eventually([&] { return stored(link).enrichment.contains(EnrichmentState::linkMetadata); }));
    // The flag can be visible before the pool's task has returned. Once no thread is active, the
    // next task can go to the idle thread that did the write-back, which is the one whose weight
    // is in question.
    ASSERT_TRUE(eventually([&] { return pool->activeThreadCount() == 0; }));

    std::promise<int> later;
    pool->start([&] { later.set_value(ThreadPriority::currentNice()); });
    EXPECT_EQ(later.get_future().get(), ThreadPriority::currentNice()) << "a later task from the main thread";
}

TEST_F(EnrichmentPipelineTest, EnrichingTwiceBeforeTheOperationRunsQueuesOne)
{
    // The recogniser blocks on this future, so the first operation cannot finish before the second
    // `enrich` call. That call must find the id in flight and queue nothing. The release has to
    // come before waitForDone, or the queue would never drain.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> recognitions{0};
    auto services = offline();
    services.recognizeText = [&](const QByteArray&) -> std::optional<TextRecognizer::Result> {
        ++recognitions;
        released.wait();
        return std::nullopt;
    };
    const ClipItem image = insertedImage(ImageBytes::solidBytes(20, 20, Qt::red));
    auto pipeline = makePipeline(services);

    pipeline->enrich(image);
    pipeline->enrich(image);
    EXPECT_TRUE(pipeline->isInFlight(image.id));
    release.set_value();
    pipeline->queue().waitForDone();

    EXPECT_EQ(recognitions, 1);
    EXPECT_FALSE(pipeline->isInFlight(image.id));
}

// The pipeline receives a complete copy of an item whose row is already gone. Zero thumbnail calls
// show that the missing row is noticed before that stage starts, and the id must leave the
// in-flight set on this early exit too.
TEST_F(EnrichmentPipelineTest, AnItemDeletedFirstWritesNothingAndIsReleased)
{
    const ClipItem image = insertedImage(ImageBytes::solidBytes(20, 20, Qt::red));
    store->deleteItems({image.id});
    std::atomic<int> calls{0};
    auto services = offline();
    services.thumbnailData = [&](const QByteArray&) -> std::optional<QByteArray> { ++calls; return std::nullopt; };
    auto pipeline = makePipeline(services);

    run(*pipeline, image);

    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(store->item(image.id).has_value());
    EXPECT_FALSE(pipeline->isInFlight(image.id));
    EXPECT_EQ(store->count(), 0);
}

// Clear History while an image's thumbnail is made: the write-back finds no row, and the new file would
// otherwise stay behind with nothing referring to it.
TEST_F(EnrichmentPipelineTest, AThumbnailMadeForAnItemClearedMeanwhileGoesUnlessAnotherItemUsesIt)
{
    const QByteArray thumbnail = ImageBytes::solidBytes(8, 8, Qt::green);
    const QString extension = ThumbnailMaker::fileExtension(thumbnail);
    const QString digest = BlobStore::hash(thumbnail);
    // A thumbnail's path follows from its content: a folder named after the first two digits of
    // the hash, then the whole hash and the extension. Working it out here lets the test look for
    // the file even when no row names it.
    const QString file = paths.root + "/Thumbnails/" + digest.left(2) + "/" + digest + "." + extension;
    // The unshared round has to come first: the shared one leaves a pinned row that refers to this
    // same file, which would then rightly survive.
    for (const bool sharedWithAPinnedItem : {false, true}) {
        SCOPED_TRACE(sharedWithAPinnedItem);
        const ClipItem image = insertedImage(ImageBytes::solidBytes(20, 20, sharedWithAPinnedItem ? Qt::red : Qt::blue));
        if (sharedWithAPinnedItem) {
            ClipItem pinned = makeItem("pinned", ItemKind::image);
            pinned.isSaved = true;
            // The same bytes and extension give the same path, so the pinned row refers to exactly
            // the file the pipeline is about to write.
            pinned.thumbnailPath = store->blobs().store(thumbnail, extension, BlobStore::Directory::thumbnails);
            store->insert(pinned);
        }
        auto services = offline();
        services.thumbnailData = [&](const QByteArray&) -> std::optional<QByteArray> {
            // Clearing from inside the stage puts the deletion after the work on the row has begun
            // and before its write-back, the only interval in which a new file can lose its owner.
            store->deleteHistory(false);
            return thumbnail;
        };
        // Answering no text keeps the real recogniser, and the data it needs, out of this test.
        services.recognizeText = [](const QByteArray&) { return std::optional<TextRecognizer::Result>(); };
        auto pipeline = makePipeline(services);

        run(*pipeline, image);

        EXPECT_FALSE(store->item(image.id).has_value());
        EXPECT_EQ(QFileInfo::exists(file), sharedWithAPinnedItem);
    }
}

// One recognition outcome: the kind, confidence and earlier title go in, the stored text and title
// come out. A null expectation means the field must stay unset, which is not the same as empty.
struct ConfidenceCase {
    ItemKind kind;
    float confidence;
    std::optional<QString> title; // stored before enrichment
    std::optional<QString> expectedText;
    std::optional<QString> expectedTitle;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const ConfidenceCase& c, std::ostream* os)
{
    *os << ItemKinds::word(c.kind).toStdString() << " at confidence " << c.confidence;
}

class RecognitionOutcomes : public EnrichmentPipelineTest, public ::testing::WithParamInterface<ConfidenceCase> {};

// The same two-line answer is given in each case; only the kind, the confidence and the earlier
// title vary. The ocr flag must be set even when the text is dropped, because the flag says that
// the step was done, not that it found something.
TEST_P(RecognitionOutcomes, TextIsKeptAboveThreeTenthsAndOnlyUntitledScreenshotsTakeASuggestion)
{
    const ConfidenceCase c = GetParam();
    auto services = offline();
    services.recognizeText = [&](const QByteArray&) {
        return std::optional<TextRecognizer::Result>({"Q3 report\nQuarterly revenue grew", c.confidence});
    };
    ClipItem item = makeItem({}, c.kind);
    item.text.reset();
    item.title = c.title;
    item.blobPath = store->blobs().store(ImageBytes::solidBytes(30, 30, Qt::blue), "png", BlobStore::Directory::blobs);
    store->insert(item);
    auto pipeline = makePipeline(services);

    run(*pipeline, item);

    const ClipItem result = stored(item);
    EXPECT_TRUE(result.enrichment.contains(EnrichmentState::ocr));
    EXPECT_EQ(result.ocrText, c.expectedText);
    EXPECT_EQ(result.title, c.expectedTitle);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecognitionOutcomes, ::testing::Values(
    ConfidenceCase{ItemKind::image, 0.3f, std::nullopt, std::nullopt, std::nullopt},
    ConfidenceCase{ItemKind::screenshot, 0.3f, std::nullopt, std::nullopt, std::nullopt},
    ConfidenceCase{ItemKind::image, 0.31f, std::nullopt, QString("Q3 report\nQuarterly revenue grew"), std::nullopt},
    ConfidenceCase{ItemKind::screenshot, 0.9f, std::nullopt, QString("Q3 report\nQuarterly revenue grew"),
                   QString("Q3 report")},
    ConfidenceCase{ItemKind::screenshot, 0.9f, QString("Mine"), QString("Q3 report\nQuarterly revenue grew"),
                   QString("Mine")}));

// Bytes that can be read but not decoded count as a finished recognition, while the thumbnail flag
// stays off. A path with no file behind it, or one that climbs out of the library folder, leaves
// both flags off, so neither step is taken as done.
TEST_F(EnrichmentPipelineTest, UndecodableBytesSetOnlyTheRecognitionFlagAndAMissingFileNeither)
{
    auto pipeline = makePipeline(offline());
    const ClipItem garbage = insertedImage("these bytes are no picture");
    ClipItem missing = makeItem({}, ItemKind::image);
    missing.blobPath = "Blobs/ab/" + QString(64, 'a') + ".png";
    store->insert(missing);
    ClipItem outside = makeItem({}, ItemKind::screenshot);
    outside.blobPath = "../../etc/passwd";
    store->insert(outside);

    pipeline->enrich(garbage);
    pipeline->enrich(missing);
    pipeline->enrich(outside);
    pipeline->queue().waitForDone();

    EXPECT_EQ(stored(garbage).enrichment, EnrichmentState({EnrichmentState::ocr}));
    EXPECT_FALSE(stored(garbage).thumbnailPath.has_value());
    EXPECT_TRUE(stored(missing).enrichment.isEmpty());
    EXPECT_TRUE(stored(outside).enrichment.isEmpty());
    EXPECT_FALSE(stored(outside).ocrText.has_value());
}

TEST_F(EnrichmentPipelineTest, ATextItemIsWrittenBackUnchangedWithAnUpdate)
{
    const ClipItem text = inserted("plain words");
    // Takes the insertion's own event out of the way, so that only the write-back's is counted
    // below.
    deliveredEvents();
    // Moves the time on so that the new updatedAt differs from the inserted one; without this, a
    // write that never happened would look the same in the row.
    clock += 10;
    auto pipeline = makePipeline(offline());

    run(*pipeline, text);

    ClipItem expected = text;
    expected.updatedAt = clock;
    EXPECT_EQ(stored(text), expected);
    const auto events = deliveredEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], ClipStore::Change{ClipStore::Change::Updated{expected}});
}

// With the switch off the link flag stays unset rather than being marked done, so a later backfill
// still takes the link up.
TEST_F(EnrichmentPipelineTest, WithTheNetworkSwitchOffNothingIsFetched)
{
    const ClipItem link = insertedLink("https://example.com/docs");
    clock += 5;
    auto pipeline = makePipeline(offline(), /*network=*/false);

    run(*pipeline, link);

    EXPECT_TRUE(fetched.isEmpty());
    const ClipItem result = stored(link);
    EXPECT_EQ(result.title, "Provisional");
    EXPECT_FALSE(result.enrichment.contains(EnrichmentState::linkMetadata));
    EXPECT_EQ(result.updatedAt, clock) << "still written back once";
}

// A link's text, the page it was copied from, and the one address that should be asked for. A null
// expectedFetch means that no request may be made at all.
struct AddressCase {
    const char* text;
    std::optional<QString> pageURL;
    std::optional<QString> expectedFetch;
};

// Readable in test output, instead of the bytes of the case.
void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.text;
}

class LinkAddresses : public EnrichmentPipelineTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(LinkAddresses, ALinkIsFetchedFromItsOwnAddress)
{
    const AddressCase c = GetParam();
    const ClipItem link = insertedLink(c.text, c.pageURL);
    auto pipeline = makePipeline(offline());

    run(*pipeline, link);

    // Pairs with the lock in `offline`, since the list is filled on the operation's thread.
    std::lock_guard guard(fetchedMutex);
    if (c.expectedFetch) {
        ASSERT_EQ(fetched.size(), 1);
        EXPECT_EQ(fetched[0], QUrl(*c.expectedFetch));
    } else {
        EXPECT_TRUE(fetched.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkAddresses, ::testing::Values(
    AddressCase{"https://a.example/post", QString("https://p.example/page"), QString("https://a.example/post")},
    AddressCase{"http://a.example/", std::nullopt, QString("http://a.example/")},
    AddressCase{"not an address", QString("https://p.example/page"), QString("https://p.example/page")},
    AddressCase{"ftp://files.example/x", std::nullopt, std::nullopt},
    AddressCase{"file:///etc/passwd", QString("javascript:alert(1)"), std::nullopt},
    AddressCase{"https:///no-host", std::nullopt, std::nullopt}));

TEST_F(EnrichmentPipelineTest, APagesMetadataPreviewImageAndSiteIconAreMerged)
{
    auto services = offline();
    services.fetchPage = [](const QUrl&, EnrichmentPipeline::PageCompletion completion) {
        LinkMetadata::Result page;
        page.title = "Fetched title";
        page.description = "About the page";
        // Empty rather than absent: the check below expects the key to be recorded with an empty
        // value, not left out.
        page.siteName = "";
        page.imageURL = QUrl("https://a.example/hero.png");
        page.faviconURL = QUrl("https://a.example/favicon.ico");
        // Answers from another thread, as a network client may. The page and the completion are
        // captured by value because the thread can outlive this call and its locals.
        std::thread([page, completion] { completion(page); }).detach();
    };
    services.fetchImage = [](const QUrl&, EnrichmentPipeline::BytesCompletion completion) {
        // 400 by 200 pixels give an aspect of 400 / 200, written with four decimals as 2.0000, and
        // plain red gives the tint #FF0000.
        completion(ImageBytes::solidBytes(400, 200, Qt::red));
    };
    services.favicon = [this](const QUrl&, ClipStore&, EnrichmentPipeline::PathCompletion completion) {
        // The icon service answers with a stored path, not with bytes, so the stub has to put the
        // picture into the store itself.
        completion(store->blobs().store(ImageBytes::solidBytes(32, 32, Qt::blue), "png", BlobStore::Directory::thumbnails));
    };
    ClipItem link = insertedLink("https://a.example/post");
    auto pipeline = makePipeline(services);

    run(*pipeline, link);
    ASSERT_TRUE(eventually([&] { return stored(link).enrichment.contains(EnrichmentState::linkMetadata); }));

    const ClipItem result = stored(link);
    EXPECT_EQ(result.title, "Provisional") << "a title the item has is kept";
    EXPECT_EQ(result.source.pageTitle, "Fetched title");
    EXPECT_EQ(result.metadata.at("description"), "About the page");
    EXPECT_EQ(result.metadata.at("siteName"), "");
    EXPECT_EQ(result.metadata.at("imageAspect"), "2.0000");
    EXPECT_EQ(result.metadata.at("tint"), "#FF0000");
    EXPECT_TRUE(result.enrichment.contains(EnrichmentState::thumbnail));
    ASSERT_TRUE(result.thumbnailPath.has_value());
    EXPECT_TRUE(result.thumbnailPath->endsWith(".png"));
    ASSERT_TRUE(result.metadata.count("faviconPath"));
    // The icon must be reachable in two ways with the same path: through the item's metadata and
    // through the store's lookup by host.
    EXPECT_EQ(store->favicons().at("a.example"), result.metadata.at("faviconPath"));
}

TEST_F(EnrichmentPipelineTest, APageFromALocalServerIsFetchedParsedAndItsImageStored)
{
    LocalHttpServer server;
    // The page gives its picture as the relative address /hero.png, which has to be resolved
    // against the server's own. It names no icon, so the pipeline must ask for /favicon.ico on the
    // same host.
    server.route("/article", LocalHttpServer::page(
        "<html><head><title>Ignored</title><meta property=\"og:description\" content=\"Local article\">"
        "<meta property=\"og:image\" content=\"/hero.png\"></head></html>"));
    server.route("/hero.png", LocalHttpServer::content(ImageBytes::solidBytes(300, 100, Qt::green), "image/png"));
    auto services = offline();
    // An empty callback makes the pipeline use its own client. `offline` filled both of these, so
    // they have to be cleared again.
    services.fetchPage = {};
    services.fetchImage = {}; // the real HTTP client, which the tests keep on loopback
    std::mutex iconMutex;
    QList<QUrl> icons;
    services.favicon = [&](const QUrl& url, ClipStore&, EnrichmentPipeline::PathCompletion completion) {
        {
            // The inner block releases the mutex before the completion is called, so whatever the
            // completion sets off does not run under the lock.
            std::lock_guard guard(iconMutex);
            icons << url;
        }
        completion(std::nullopt);
    };
    // Not built with `insertedLink`, which would set a title; the page's title is taken only by an
    // item that has none.
    ClipItem link = makeItem(server.url("/article").toString(), ItemKind::link);
    store->insert(link);
    auto pipeline = makePipeline(services);

    run(*pipeline, link);
    ASSERT_TRUE(eventually([&] { return stored(link).enrichment.contains(EnrichmentState::linkMetadata); }));

    const ClipItem result = stored(link);
    EXPECT_EQ(result.title, "Ignored") << "an untitled link takes the page title";
    EXPECT_EQ(result.metadata.at("description"), "Local article");
    EXPECT_EQ(result.metadata.at("imageAspect"), "3.0000");
    EXPECT_EQ(result.metadata.count("faviconPath"), 0u) << "only a stored icon is recorded";
    std::lock_guard guard(iconMutex);
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(icons[0].host(), "127.0.0.1");
    EXPECT_EQ(icons[0].path(), "/favicon.ico");
}

TEST_F(EnrichmentPipelineTest, APinMadeWhileTheWriteBackRunsSurvives)
{
    // The write-back reads, merges and writes in one transaction: a pin that arrives in between waits
    // for it and is applied afterwards instead of being overwritten by the older copy.
    const ClipItem image = insertedImage(ImageBytes::solidBytes(40, 40, Qt::red));
    std::thread pinner;
    auto services = offline();
    services.whileMerging = [&](const QString& id) {
        // A second call must not start another thread: assigning to a std::thread that is still
        // joinable ends the program.
        if (pinner.joinable())
            return;
        std::promise<void> finished;
        std::future<void> done = finished.get_future();
        // The promise moves into the thread because this callback can return before the pin is
        // applied, and a local promise would be destroyed by then. The lambda is mutable since
        // set_value changes the captured promise.
        pinner = std::thread([this, id, finished = std::move(finished)]() mutable {
            store->setSaved(true, {id});
            finished.set_value();
        });
        // The wait normally runs out, as the pin is held up by the open transaction. It has to be
        // bounded: the pin waits for the merge to end, and the merge waits for this callback, so
        // an unlimited wait would hang both.
        done.wait_for(std::chrono::seconds(1)); // with a separate read and write, the pin would land here
    };
    auto pipeline = makePipeline(services);

    run(*pipeline, image);
    // The delayed pin is certain to have been applied only after the join, so the row must not be
    // read earlier.
    pinner.join();

    const ClipItem result = stored(image);
    EXPECT_TRUE(result.isSaved);
    EXPECT_TRUE(result.enrichment.contains(EnrichmentState::thumbnail));
}

// Calls the merge directly on two copies that disagree in nearly every field. Text and pin come
// from the stored row, flags are united, and other values are filled in only where the row has
// none. Metadata follows that rule key by key: tint stays #111111, service stays, and description
// is added.
TEST_F(EnrichmentPipelineTest, TheMergeKeepsWhatTheStoredRowAlreadyHas)
{
    // Inside this test the name hides the fixture's `stored` helper.
    ClipItem stored = makeItem("text", ItemKind::link);
    stored.title = "User's title";
    stored.isSaved = true;
    stored.metadata = {{"tint", "#111111"}, {"service", "github"}};
    stored.enrichment = EnrichmentState({EnrichmentState::ocr});
    stored.source.pageTitle = "";
    ClipItem enriched = stored;
    enriched.title = "Page title";
    enriched.isSaved = false;
    enriched.text = "changed meanwhile";
    enriched.metadata = {{"tint", "#222222"}, {"description", "new"}};
    enriched.enrichment = EnrichmentState({EnrichmentState::linkMetadata});
    enriched.source.pageTitle = "Page title";
    enriched.thumbnailPath = "Thumbnails/aa/x.png";
    enriched.ocrText = "read";

    const ClipItem merged = EnrichmentPipeline::merged(stored, enriched);

    EXPECT_EQ(merged.title, "User's title");
    EXPECT_TRUE(merged.isSaved);
    EXPECT_EQ(merged.text, "text");
    EXPECT_EQ(merged.metadata, (std::map<QString, QString>{{"tint", "#111111"}, {"service", "github"}, {"description", "new"}}));
    EXPECT_EQ(merged.enrichment, EnrichmentState({EnrichmentState::ocr, EnrichmentState::linkMetadata}));
    EXPECT_EQ(merged.source.pageTitle, "") << "an empty page title counts as present";
    EXPECT_EQ(merged.thumbnailPath, "Thumbnails/aa/x.png");
    EXPECT_EQ(merged.ocrText, "read");
}

TEST_F(EnrichmentPipelineTest, TheBackfillTakesUpOnlyTheKindsThatLackAStep)
{
    // A kind, the steps already done, and whether the backfill should take the item. Pictures and
    // screenshots need both thumbnail and ocr, so lacking either one is enough; links need
    // linkMetadata, files and applications a thumbnail, and text, code and color nothing.
    struct Row { ItemKind kind; EnrichmentState done; bool queued; };
    const std::vector<Row> rows = {
        {ItemKind::text, {}, false},
        {ItemKind::code, {}, false},
        {ItemKind::color, {}, false},
        {ItemKind::link, {}, true},
        {ItemKind::link, {EnrichmentState::linkMetadata}, false},
        {ItemKind::image, {EnrichmentState::thumbnail}, true},
        {ItemKind::screenshot, {EnrichmentState::ocr}, true},
        {ItemKind::image, {EnrichmentState::thumbnail, EnrichmentState::ocr}, false},
        {ItemKind::file, {}, true},
        {ItemKind::app, {EnrichmentState::thumbnail}, false},
        {ItemKind::app, {}, true},
    };
    std::vector<ClipItem> items;
    for (size_t i = 0; i < rows.size(); ++i) {
        ClipItem item = makeItem(QString("item %1").arg(i), rows[i].kind, clock - 100 + double(i));
        item.enrichment = rows[i].done;
        store->insert(item);
        items.push_back(item);
    }
    // The rows were all inserted before this jump, so an updatedAt equal to the new time marks
    // exactly those that were written back.
    clock += 1000;
    LogCapture log("app.tavrix.enrich");
    auto pipeline = makePipeline(offline(), /*network=*/false);

    pipeline->queueBackfill(300);
    // The log line is awaited first because the backfill may not have chosen its items when
    // `queueBackfill` returns; a queue that is still empty would count as drained.
    ASSERT_TRUE(eventually([&] { return !log.lines().isEmpty(); }));
    pipeline->queue().waitForDone();

    // Five of the eleven rows qualify: one link, one image, one screenshot, one file and one
    // application.
    EXPECT_EQ(log.lines(), QStringList{"backfilling 5 items"});
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(stored(items[i]).updatedAt == clock, rows[i].queued) << "row " << i;
}

TEST_F(EnrichmentPipelineTest, TheBackfillLooksOnlyAtTheNewestItems)
{
    for (int i = 0; i < 5; ++i)
        inserted(QString("https://site%1.example/").arg(i), ItemKind::link, clock - 10 + i);
    LogCapture log("app.tavrix.enrich");
    auto pipeline = makePipeline(offline(), false);

    // All five links lack their metadata, so the 3 in the log comes from the limit alone. Nothing
    // polls for the line here, so `backfill` must have made its choice before it returns, unlike
    // `queueBackfill`.
    pipeline->backfill(3);
    pipeline->queue().waitForDone();

    EXPECT_EQ(log.lines(), QStringList{"backfilling 3 items"});
}

// The thumbnail stage throws for the picture, and the merge throws for whichever item reaches its
// write-back. Neither row may change, not even in updatedAt, and the picture's id must be
// released. An exception that escaped a worker thread would end the whole program.
TEST_F(EnrichmentPipelineTest, FailingStagesNeverStopTheWorkersOrHalfWriteAnItem)
{
    auto services = offline();
    services.thumbnailData = [](const QByteArray&) -> std::optional<QByteArray> {
        throw std::runtime_error("decoder exploded");
    };
    services.whileMerging = [](const QString&) { throw std::runtime_error("disk full"); };
    const ClipItem image = insertedImage(ImageBytes::solidBytes(20, 20, Qt::red));
    const ClipItem text = inserted("words");
    auto pipeline = makePipeline(services);

    pipeline->enrich(image);
    pipeline->enrich(text);
    pipeline->queue().waitForDone();

    EXPECT_EQ(stored(image), image) << "left exactly as it was";
    EXPECT_EQ(stored(text), text);
    EXPECT_FALSE(pipeline->isInFlight(image.id));

    // The workers still run after the failures.
    auto plain = makePipeline(offline());
    run(*plain, text);
    EXPECT_GT(stored(text).updatedAt, 0);
}

TEST_F(EnrichmentPipelineTest, FilesAndApplicationsGetTheirPictureOrAtLeastTheFlag)
{
    QTemporaryDir files;
    const QString present = files.filePath("present.pdf");
    // Opening for writing creates an empty file, which is enough because the preview stub asks
    // only whether it exists.
    QFile(present).open(QIODevice::WriteOnly);
    auto services = offline();
    // As the preview answers: none for a file that is gone.
    services.fileThumbnailData = [](const QUrl& file, EnrichmentPipeline::BytesCompletion completion) {
        if (QFileInfo::exists(file.toLocalFile()))
            completion(ImageBytes::solidBytes(50, 50, Qt::gray, "jpeg"));
        else
            completion(std::nullopt);
    };
    services.appIconData = [](const QString& path) -> std::optional<QByteArray> {
        if (path.endsWith("good.desktop"))
            return ImageBytes::solidBytes(256, 256, Qt::green);
        return std::nullopt;
    };
    auto withPath = [&](ItemKind kind, std::optional<QString> path) {
        ClipItem item = makeItem("x", kind);
        if (path)
            item.metadata["path"] = *path;
        store->insert(item);
        return item;
    };
    const ClipItem file = withPath(ItemKind::file, present);
    const ClipItem gone = withPath(ItemKind::file, files.filePath("gone.txt"));
    const ClipItem pathless = withPath(ItemKind::file, std::nullopt);
    const ClipItem app = withPath(ItemKind::app, "/usr/share/applications/good.desktop");
    const ClipItem iconless = withPath(ItemKind::app, "/usr/share/applications/bad.desktop");
    auto pipeline = makePipeline(services);

    for (const ClipItem& item : {file, gone, pathless, app, iconless})
        pipeline->enrich(item);
    pipeline->queue().waitForDone();

    // The ending follows the bytes: the file stub answers JPEG, stored as .jpg, and the icon stub
    // PNG, stored as .png.
    EXPECT_TRUE(stored(file).thumbnailPath.value_or("").endsWith(".jpg"));
    EXPECT_TRUE(stored(file).enrichment.contains(EnrichmentState::thumbnail));
    EXPECT_TRUE(stored(gone).enrichment.contains(EnrichmentState::thumbnail));
    EXPECT_FALSE(stored(gone).thumbnailPath.has_value());
    // Without a path there was nothing to try, so the flag stays off. The vanished file and the
    // application without an icon were tried and are flagged although no picture came.
    EXPECT_TRUE(stored(pathless).enrichment.isEmpty());
    EXPECT_TRUE(stored(app).thumbnailPath.value_or("").endsWith(".png"));
    EXPECT_TRUE(stored(iconless).enrichment.contains(EnrichmentState::thumbnail));
    EXPECT_FALSE(stored(iconless).thumbnailPath.has_value());
}

// The operation waits only a limited time for a file's preview. The stub never answers during the
// run, so the queue drains only once the operation has given up, and the item is then flagged
// without a picture.
TEST_F(EnrichmentPipelineTest, AFilePreviewLaterThanTheWaitIsDropped)
{
    QTemporaryDir files;
    const QString present = files.filePath("slow.bin");
    QFile(present).open(QIODevice::WriteOnly);
    // A promise takes a value once only, so this stub can serve a single request; a second one
    // would throw.
    std::promise<EnrichmentPipeline::BytesCompletion> handedOver;
    auto services = offline();
    services.fileThumbnailData = [&](const QUrl&, EnrichmentPipeline::BytesCompletion completion) {
        handedOver.set_value(std::move(completion)); // answers only after the operation has given up
    };
    ClipItem item = makeItem("x", ItemKind::file);
    item.metadata["path"] = present;
    store->insert(item);
    auto pipeline = makePipeline(services);

    run(*pipeline, item);
    // The operation that made this completion has already ended, so the completion must not depend
    // on anything that ended with it. The late picture has to go unused, leaving thumbnailPath
    // unset.
    handedOver.get_future().get()(ImageBytes::solidBytes(10, 10, Qt::red));

    EXPECT_TRUE(stored(item).enrichment.contains(EnrichmentState::thumbnail));
    EXPECT_FALSE(stored(item).thumbnailPath.has_value());
}

} // namespace
