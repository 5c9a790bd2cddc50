// The enrichment group: thumbnails and tint on a known image and on garbage, the hand-off from capture
// to background enrichment, a link captured offline, the page parser, and two resilience cases.
#include "Diagnostics/SelfTest.h"


#include "Store/Settings.h"
#include "Capture/CaptureService.h"
#include "Diagnostics/SelfTestFixtures.h"
#include "Enrichment/EnrichmentPipeline.h"
#include "Enrichment/LinkMetadata.h"
#include "Enrichment/TextRecognizer.h"
#include "Enrichment/ThumbnailMaker.h"
#include "Store/ClipStore.h"
#include "Util/WallClock.h"
#include "Util/MainQueue.h"

namespace SelfTest {

namespace {

// The last segment, "spatial-ui", is the source of the offline title "Spatial ui" checked below,
// and the whole address is the base for parsing the first page.
const QString sampleLink = QStringLiteral("https://spatial.example.com/spatial-ui");
const QString secondPage = QStringLiteral("https://second.example.org/page");

// Each tag sets up one decision of the parser: <title> competes with og:title, the title holds the
// numeric entity &#8217; (U+2019), the image address is relative, and an icon is declared so that
// no fallback is needed.
QString pageOne()
{
    return QStringList{
        QStringLiteral("<html><head>"),
        QStringLiteral("<title>Ignored &amp; overridden</title>"),
        QStringLiteral("<meta property=\"og:title\" content=\"Apple&#8217;s approach to spatial UI\">"),
        QStringLiteral("<meta name=\"description\" content=\"A short summary.\">"),
        QStringLiteral("<meta property=\"og:image\" content=\"/images/hero.png\">"),
        QStringLiteral("<meta property=\"og:site_name\" content=\"Example\">"),
        QStringLiteral("<link rel=\"apple-touch-icon\" href=\"https://spatial.example.com/icon.png\">"),
        QStringLiteral("</head><body>…</body></html>"),
    }.join(QLatin1Char('\n'));
}

void thumbnailChecks(const QByteArray& checkerboard)
{
    heading(QStringLiteral("Thumbnails"));
    expect(ThumbnailMaker::thumbnailData(checkerboard).has_value(), QStringLiteral("thumbnail generated from image bytes"));
    const std::optional<QByteArray> thumbnail = ThumbnailMaker::thumbnailData(checkerboard);
    const std::optional<QSize> size = thumbnail ? CaptureService::pixelSize(*thumbnail) : std::nullopt;
    // Bounding the longer side bounds both. When no thumbnail was made, `size` is empty and the
    // check fails instead of reading through an empty optional.
    expect(size && std::max(size->width(), size->height()) <= 800, QStringLiteral("thumbnail is downsampled, not the original"));
    expect(!ThumbnailMaker::thumbnailData(QByteArrayLiteral("not an image")), QStringLiteral("garbage bytes fail without crashing"));
    const std::optional<QString> tint = ThumbnailMaker::averageColorHex(checkerboard);
    expect(tint && tint->startsWith(QLatin1Char('#')), QStringLiteral("tint colour extracted"));
}

// Feeds fixed pages to the parser together with the address each one is supposed to come from, so
// the results do not depend on any site being reachable.
void parsingChecks()
{
    heading(QStringLiteral("Link metadata parsing"));
    const LinkMetadata::Result one = LinkMetadata::parse(pageOne(), QUrl(sampleLink));
    expect(one.title == QStringLiteral("Apple\u2019s approach to spatial UI"), QStringLiteral("og:title wins and entities decode"));
    expect(one.description == QStringLiteral("A short summary."), QStringLiteral("description parsed"));
    // "/images/hero.png" begins with a slash, so it replaces the whole path "/spatial-ui" and
    // keeps only the scheme and host of the page.
    expect(one.imageURL && one.imageURL->toString() == QStringLiteral("https://spatial.example.com/images/hero.png"),
        QStringLiteral("relative preview image resolved against the page"));
    expect(one.siteName == QStringLiteral("Example"), QStringLiteral("site name parsed"));
    expect(one.faviconURL && one.faviconURL->toString() == QStringLiteral("https://spatial.example.com/icon.png"),
        QStringLiteral("declared icon used"));
    // This page has neither og tags nor a declared icon, so both fallbacks are used: the <title>
    // text, and "/favicon.ico" at the root of the host rather than beneath "/page".
    const LinkMetadata::Result two =
        LinkMetadata::parse(QStringLiteral("<html><head><title>Just a title</title></head></html>"), QUrl(secondPage));
    expect(two.title == QStringLiteral("Just a title"), QStringLiteral("falls back to <title>"));
    expect(two.faviconURL && two.faviconURL->toString() == QStringLiteral("https://second.example.org/favicon.ico"),
        QStringLiteral("falls back to the conventional favicon path"));
}

} // namespace

// Items go from the capture service through its enricher hook to the pipeline, and the results are
// read back from the store. The thumbnail functions are checked on their own first, so a fault
// there shows before the pipeline adds its own steps.
void enrichmentChecks(ClipStore& store, Settings& settings)
{
    const QByteArray checkerboard = checkerboardPNG();
    thumbnailChecks(checkerboard);

    heading(QStringLiteral("Pipeline"));
    CaptureService capture(store, settings);
    EnrichmentPipeline pipeline(store, [] { return false; });
    // Has to be set before the first capture, since this hook is what passes captured items to the
    // pipeline. It holds `pipeline` by reference, so it may only be called while that object
    // lives.
    capture.enricher = [&pipeline](const ClipItem& item) { pipeline.enrich(item); };

    CaptureRequest screenshot;
    screenshot.kind = ItemKind::screenshot;
    screenshot.data = checkerboard;
    screenshot.uti = QStringLiteral("public.png");
    screenshot.createdAt = WallClock::now();
    const std::optional<ClipItem> shot = capture.captureSynchronously(screenshot);
    // The checks that follow read through `shot`, so without it the group ends here, with the
    // parsing and resilience checks not run.
    if (!shot) {
        expect(false, QStringLiteral("screenshot captured"));
        return;
    }
    // `shot` is a value from the moment capture returned and does not change when enrichment
    // finishes; later checks therefore fetch the item anew through stored().
    expect(!shot->thumbnailPath, QStringLiteral("capture returns before enrichment — it never waits"));
    const auto stored = [&] { return store.item(shot->id); };
    expect(waitUntil(20, [&] { const auto item = stored(); return item && item->thumbnailPath; }),
        QStringLiteral("thumbnail appears asynchronously"));
    // Waited for separately, as the thumbnail may be there earlier. Only the mark of the finished
    // stage is checked, not whether any text was found.
    expect(waitUntil(20, [&] { const auto item = stored(); return item && item->enrichment.contains(EnrichmentState::ocr); }),
        QStringLiteral("OCR stage completes"));
    const std::optional<ClipItem> enriched = stored();
    // A path in the record does not prove that a file exists, so the bytes are read as well.
    const bool onDisk = enriched && store.paths().contents(enriched->thumbnailPath).has_value();
    expect(onDisk, QStringLiteral("thumbnail bytes are on disk"));

    CaptureRequest link;
    link.text = sampleLink;
    link.createdAt = WallClock::now();
    const std::optional<ClipItem> linkItem = capture.captureSynchronously(link);
    expect(linkItem.has_value(), QStringLiteral("link captured with the network unavailable"));
    // Checked without any wait, on the item as capture returned it, so the title has to be there
    // from the start.
    expect(linkItem && linkItem->title == QStringLiteral("Spatial ui"), QStringLiteral("link is usable offline via its provisional title"));
    ClipStore::Filter all;
    // Earlier groups may have left other matches in the shared store, so the search gets a wide
    // limit and the check looks for the item's id instead of a single hit.
    all.limit = 500;
    const std::vector<ClipItem> spatial = store.search(QStringLiteral("spatial"), all);
    expect(linkItem && std::any_of(spatial.begin(), spatial.end(), [&](const ClipItem& item) { return item.id == linkItem->id; }),
        QStringLiteral("offline link is still searchable"));

    parsingChecks();

    heading(QStringLiteral("Resilience"));
    // Built by hand and not captured, so that its blob path can name a file that was never
    // written.
    ClipItem missing;
    missing.id = ClipItem::makeID();
    missing.kind = ItemKind::image;
    missing.createdAt = missing.updatedAt = WallClock::now();
    missing.blobPath = QStringLiteral("Blobs/zz/missing.png");
    // A failed insert is not reported here; it shows in the check below, which then finds no item
    // under this id.
    try {
        store.insert(missing);
    } catch (const std::exception&) {
    }
    // The item did not pass through capture, so the hook does not fire for it and the pipeline is
    // called directly.
    pipeline.enrich(missing);
    // Waits for the pipeline to be done with the item rather than a fixed time, which could end first.
    MainQueue::runFor(0.05);
    // The answer is not used: the check that counts is whether the item is still in the store
    // afterwards.
    waitUntil(20, [&] { return !pipeline.isInFlight(missing.id); });
    expect(store.item(missing.id).has_value(), QStringLiteral("an item whose bytes are missing survives enrichment"));
    expect(!TextRecognizer::recognizeText(QByteArrayLiteral("nonsense")), QStringLiteral("OCR on non-image data fails quietly"));
}

} // namespace SelfTest
