/*
 * Puts sample clippings through the capture and enrichment path, so the gate and the duplicate
 * handling apply to them as well. run opens the library and passes its store to seed; seed dates
 * the samples back from the current time, captures them one after another, and then keeps the main
 * queue running while enrichment finishes. A sample that is not stored is reported and counted,
 * but does not count as a failure.
 */
#include "Diagnostics/DemoSeed.h"

#include <algorithm>
#include <memory>

#include "Store/Settings.h"
#include "Capture/CaptureService.h"
#include "Diagnostics/Doctor.h"
#include "Diagnostics/ScratchSession.h"
#include "Diagnostics/SelfTestFixtures.h"
#include "Enrichment/EnrichmentPipeline.h"
#include "Store/ClipStore.h"
#include "Util/WallClock.h"
#include "Util/MainQueue.h"

namespace DemoSeed {

namespace {

constexpr const char* forumLink = "https://www.reddit.com/r/linux/comments/1c2d3e/a_clipboard_panel_that_stays_out_of_the_way/";

// The address and the domain are independent: the screenshot sample passes a domain with no
// address.
SourceContext browser(std::optional<QString> url = {}, std::optional<QString> domain = {})
{
    SourceContext source;
    source.appName = QStringLiteral("Firefox");
    source.appBundleID = QStringLiteral("org.mozilla.firefox");
    source.url = std::move(url);
    source.domain = std::move(domain);
    return source;
}

SourceContext app(const char* name, const char* id)
{
    SourceContext source;
    source.appName = QString::fromUtf8(name);
    source.appBundleID = QString::fromUtf8(id);
    return source;
}

// Sets no kind, so links, colours and code all enter as plain text with the request's default
// kind; only the screenshot names its own.
CaptureRequest text(const QString& content, double createdAt, bool isExplicit, SourceContext source = {})
{
    CaptureRequest request;
    request.text = content;
    request.createdAt = createdAt;
    request.isExplicit = isExplicit;
    request.source = std::move(source);
    return request;
}

} // namespace

// Ages are seconds subtracted from the start, newest first: 4320 is 1.2 hours, 93600 is 26 hours
// and the last, 288000, is 80 hours, a little over three days.
std::vector<CaptureRequest> samples(double start)
{
    const QString code = QStringList{
        "func capture(_ request: CaptureRequest) -> ClipItem? {",
        "    guard let item = build(from: request) else { return nil }",
        "    try? store.insert(item)",
        "    enricher?(item)",
        "    return item",
        "}",
    }.join(QLatin1Char('\n'));

    // Filled in by hand because the text helper carries no image: this request has data and a type
    // identifier in place of text.
    CaptureRequest screenshot;
    screenshot.kind = ItemKind::screenshot;
    screenshot.data = SelfTest::checkerboardPNG();
    screenshot.uti = QStringLiteral("public.png");
    screenshot.createdAt = start - 21600;
    screenshot.source = browser({}, QStringLiteral("reddit.com"));

    // Unlike the result of browser(), this source has no application identity, which gives the set
    // one sample with a name and a domain only.
    SourceContext notesSource;
    notesSource.appName = QStringLiteral("Firefox");
    notesSource.domain = QStringLiteral("notes.example.net");

    return {
        text("The best tools feel invisible until the moment you need them.", start - 4320, true,
            browser(QStringLiteral("https://essays.example.com/invisible-tools"), QStringLiteral("essays.example.com"))),
        text("https://github.com/qt/qtbase", start - 8640, true),
        text(QString::fromLatin1(forumLink), start - 11160, false),
        text("#1D1D1F", start - 16200, false),
        text(code, start - 18000, true, app("Builder", "org.gnome.Builder")),
        screenshot,
        text("Recognition over recall. People remember what a thing looked like before they remember what it was called.",
            start - 93600, false, app("Notes", "org.gnome.Notes")),
        text("https://news.ycombinator.com/item?id=12345", start - 108000, false),
        text("rgb(255, 59, 48)", start - 187200, true),
        text("Spatial memory is underused in software. Where a thing is tells you what it is.", start - 288000, false,
            notesSource),
    };
}

int seed(ClipStore& store, Settings& settings, QTextStream& out, double enrichSeconds)
{
    CaptureService capture(store, settings);
    EnrichmentPipeline pipeline(store, [] { return true; });
    // Set before the first capture, or the samples would be stored without being enriched. The
    // hook holds the pipeline by reference, so the pipeline has to outlive every capture made
    // here.
    capture.enricher = [&pipeline](const ClipItem& item) { pipeline.enrich(item); };

    // The clock is read once, so the gaps between the samples stay exact however long the captures
    // take.
    const std::vector<CaptureRequest> requests = samples(WallClock::now());
    int stored = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        // One line as each sample lands, so a slow capture shows where it is.
        const std::optional<ClipItem> item = capture.captureSynchronously(requests[i]);
        out << "  " << (i + 1) << "/" << requests.size() << " ";
        if (item) {
            ++stored;
            out << "stored: " << Doctor::cutTitle(item->displayTitle(), 58) << '\n';
        } else {
            out << "not stored: refused by the capture gate or a duplicate\n";
        }
        out.flush();
    }
    out << "Seeded " << stored << " items into " << store.paths().root << '\n';
    // With 10 samples and 7 stored, this reports 3; the line is left out when every sample was
    // stored. The cast keeps the subtraction signed.
    if (const int refused = int(requests.size()) - stored; refused > 0)
        out << "  (" << refused << " samples refused by the capture gate or dropped as duplicates)\n";
    // Flushed before the wait, so the summary is not held in the buffer for the whole of
    // enrichSeconds.
    out.flush();

    // Page titles, thumbnails, recognised text and site icons arrive in the background meanwhile.
    MainQueue::runFor(enrichSeconds);
    // Zero even if every sample was refused; the mode's only failing status comes from run, when
    // the library cannot be opened.
    return 0;
}

int run(const LaunchOptions& options, QTextStream& out)
{
    // Into a library the user names, the samples go as the user's own copies would: under their settings.
    const ScratchSession session(options, QStringLiteral("fenwix-seed-"), ScratchSession::SettingsWithLibrary::user);
    // The store belongs with the session, so the session stays in scope until seed has returned. A
    // null store means the opening failed, and the session holds the reason.
    if (!session.store()) {
        out << "✗ could not open the library: " << session.error() << '\n';
        out.flush();
        return 1;
    }
    return seed(*session.store(), Settings::shared(), out);
}

} // namespace DemoSeed
