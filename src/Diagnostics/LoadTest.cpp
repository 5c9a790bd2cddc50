/*
 * Fills a clipping library with generated items and measures it while full, printing each block as
 * soon as it is ready. run() checks the counts and opens the session's store; report() then seeds,
 * optionally adds real images, and times inserts, panel builds, searches and one large load. The
 * order matters: the memory baseline is taken before seeding, later memory figures are differences
 * from it, and the timings describe a full library only once seeding is done. Apart from the
 * inserts, timed() gathers the samples, and LoadTestReport turns them into text.
 */
#include "Diagnostics/LoadTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <chrono>
#include <charconv>

#include "Store/Settings.h"
#include "Capture/CaptureService.h"
#include "Diagnostics/LoadTestCorpus.h"
#include "Diagnostics/LoadTestReport.h"
#include "Diagnostics/ScratchSession.h"
#include "Enrichment/EnrichmentPipeline.h"
#include "Panel/PanelModel.h"
#include "Store/ClipStore.h"
#include "Util/MainQueue.h"
#include "Util/LaunchOptions.h"
#include "Util/ProcessMemory.h"
#include "Store/SQLiteError.h"
#include "Util/WallClock.h"

namespace LoadTest {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QString grouped(int64_t value) { return QLocale().toString(qint64(value)); }

// Calls `body` once more than `repetitions`: timed(40, …) makes 41 calls and returns 40 samples,
// in seconds. Anything the body counts includes the untimed call.
template <typename Body>
std::vector<double> timed(int repetitions, Body body)
{
    body(); // every measured operation runs once untimed first
    std::vector<double> samples;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        body();
        samples.push_back(secondsSince(start));
    }
    return samples;
}

// Flushes after each group of lines, so finished blocks show while a long run goes on.
void print(QTextStream& out, const QStringList& lines)
{
    for (const QString& line : lines)
        out << line << '\n';
    out.flush();
}


} // namespace

// The whole text must be consumed and nothing is trimmed: "+5" gives 5 and "-5" gives -5, while
// "", "5x", "+-5" and a value beyond 64 bits give none. Callers cannot tell a missing argument
// from a malformed one.
std::optional<int64_t> parsedNumber(const std::optional<std::string>& argument)
{
    if (!argument)
        return std::nullopt;
    std::string text = *argument;
    // from_chars takes a "-" but no "+"; a sign alone, or a second one, is not a number.
    if (!text.empty() && text[0] == '+') {
        text.erase(0, 1);
        if (!text.empty() && text[0] == '-')
            return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int64_t> parsedCount(const LaunchOptions& options)
{
    return parsedNumber(options.loadTestCount());
}

// Cuts the range into slices: a count of 1,200 is inserted as 500, 500 and 200 items. A count of 0
// writes nothing, so the division by `count` is never reached with zero.
SeedOutcome seed(int64_t count, ClipStore& store)
{
    SeedOutcome outcome;
    const double anchor = WallClock::now();
    for (int64_t start = 0; start < count; start += batchSize) {
        std::vector<ClipItem> batch;
        for (int64_t i = start; i < std::min(count, start + batchSize); ++i) {
            // Item 0 is the newest, the last one almost 90 days old.
            const double createdAt = anchor + (double(i) / double(count)) * 90.0 * -86400.0;
            batch.push_back(LoadTestCorpus::item(i, createdAt));
        }
        try {
            store.insertAll(batch);
        } catch (const SQLiteError& e) {
            // `written` covers only the batches before this one, since it grows after insertAll()
            // has returned.
            outcome.error = QString::fromUtf8(e.what());
            return outcome;
        }
        outcome.written += int64_t(batch.size());
        QCoreApplication::processEvents();
    }
    return outcome;
}

// Sends each file through CaptureService with an enrichment pipeline attached, instead of
// inserting finished rows as seed() does. A file that cannot be opened or is not captured is left
// out of the count, and the rest go on.
int64_t seedScreenshots(const LaunchOptions& options, ClipStore& store, Settings& settings)
{
    const std::optional<std::string> named = options.screenshots();
    if (!named)
        return 0;
    const std::optional<QString> folder = QString::fromStdString(*named);
    // A missing or malformed count means 200.
    const int64_t wanted = parsedNumber(options.screenshotCount()).value_or(200);
    static const QStringList accepted = {"png", "jpg", "jpeg", "heic"};
    QFileInfoList files;
    for (const QFileInfo& entry : QDir(*folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (accepted.contains(entry.suffix().toLower()))
            files << entry;
    // The listing comes unsorted; ordering by name before the cut fixes which files are taken and
    // how they are dated.
    std::stable_sort(files.begin(), files.end(),
        [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    if (int64_t(files.size()) > wanted)
        files = files.mid(0, qsizetype(std::max<int64_t>(wanted, 0)));
    if (files.isEmpty())
        return 0;

    CaptureService capture(store, settings);
    EnrichmentPipeline pipeline(store, [] { return true; });
    capture.enricher = [&pipeline](const ClipItem& item) { pipeline.enrich(item); };
    const double anchor = WallClock::now();
    int64_t stored = 0;
    for (qsizetype k = 0; k < files.size(); ++k) {
        QFile file(files[k].filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue; // its place in the time line stays taken
        const QString extension = files[k].suffix().toLower();
        CaptureRequest request;
        request.kind = ItemKind::screenshot;
        request.data = file.readAll();
        request.uti = extension == "png" ? QStringLiteral("public.png")
            : extension == "heic"       ? QStringLiteral("public.heic")
                                        : QStringLiteral("public.jpeg");
        request.title = files[k].completeBaseName();
        request.source.appName = QStringLiteral("Screenshot");
        // Files lie 15 minutes apart, the first by name being the newest: k = 4 is dated one hour
        // before the anchor.
        request.createdAt = anchor - 900.0 * double(k);
        request.isExplicit = true;
        if (capture.captureSynchronously(request))
            ++stored;
    }
    // Gives enrichment time in proportion to the work: 200 stored images wait 0.08 × 200 + 4 = 20
    // seconds. The enricher refers to the local `pipeline`, so this wait has to come before the
    // function returns.
    MainQueue::runFor(0.08 * double(stored) + 4);
    return stored;
}

int report(const LaunchOptions& options, ClipStore& store, Settings& settings, QTextStream& out)
{
    const int64_t count = parsedCount(options).value_or(defaultCount);
    print(out, {QStringLiteral("Load test — %1 items into %2\n").arg(grouped(count), store.paths().root)});
    const int64_t baseline = ProcessMemory::residentBytes();

    const auto seedStart = Clock::now();
    const SeedOutcome seeded = seed(count, store);
    const double elapsed = secondsSince(seedStart);
    if (seeded.error) {
        print(out, {QStringLiteral("✗ seeding failed: %1").arg(*seeded.error)});
        return 1;
    }
    const int64_t shots = seedScreenshots(options, store, settings);
    MainQueue::runFor(0.5);

    QStringList seeding = {QStringLiteral("Seeding")};
    // Guards the division when no time was measured. The elapsed time includes the event
    // processing between batches, not the inserts alone.
    const int64_t rate = elapsed > 0 ? int64_t(double(seeded.written) / elapsed) : 0;
    seeding << QStringLiteral("  wrote %1 items in %2  (%3/s)")
                   .arg(grouped(seeded.written), LoadTestReport::fmt(elapsed), grouped(rate));
    if (shots > 0)
        seeding << QStringLiteral("  plus %1 real screenshots, thumbnails and all").arg(shots);
    seeding << QStringLiteral("  library on disk ") + LoadTestReport::diskSize(store.paths().root);
    const int64_t afterWriting = ProcessMemory::residentBytes();
    seeding << QStringLiteral("  memory after writing %1 over a %2 baseline\n")
                   .arg(LoadTestReport::megabytes(afterWriting - baseline), LoadTestReport::megabytes(baseline));
    print(out, seeding);

    // One more clipping into the full library: only the store's insert is timed.
    std::vector<double> inserts;
    int failedInserts = 0;
    const double now = WallClock::now();
    for (int64_t i = 0; i < 200; ++i) {
        // Indexes continue after the seeded ones: with 20,000 items these are 20,000 to 20,199, so
        // no corpus index is used twice. All are dated now, at the newest end of the library.
        const ClipItem item = LoadTestCorpus::item(count + i, now);
        const auto start = Clock::now();
        try {
            store.insert(item);
        } catch (const SQLiteError&) {
            ++failedInserts;
        }
        // A failed insert leaves a sample too, so the block has 200 samples whatever happens, and
        // failures get a line of their own.
        inserts.push_back(secondsSince(start));
    }
    MainQueue::runFor(0.2);
    QStringList capture = LoadTestReport::block(QStringLiteral("Capture into a full library"), inserts);
    if (failedInserts > 0)
        capture << QStringLiteral("  ✗ %1 of 200 inserts failed").arg(failedInserts);
    print(out, capture);

    // Untimed calls count as well: 41 for the empty query, 10 × (1 + 41) for the searches and 11 ×
    // 10 for typing make the 571 shown in the memory block.
    int queries = 0;
    auto build = [&](const QString& query) {
        PanelModel::build(query, store);
        ++queries;
    };
    print(out, LoadTestReport::block(QStringLiteral("Summon (empty query)"), timed(40, [&] { build(QString()); })));

    ClipStore::Filter searchFilter;
    searchFilter.limit = 200;
    for (const QString& query : LoadTestCorpus::queries()) {
        // This separate search only supplies the hit count for the label, under the limit of 200;
        // the samples time the panel build for the same query.
        const size_t hits = store.search(query, searchFilter).size();
        ++queries;
        const QString label = QStringLiteral("Search \"%1\" → %2 hits").arg(query).arg(hits);
        print(out, LoadTestReport::block(label, timed(40, [&] { build(query); })));
    }

    const QString typed = QStringLiteral("screenshot");
    // One sample covers all ten prefixes from "s" to "screenshot", so it is the cost of typing the
    // whole word, not of one keystroke.
    const auto typing = timed(10, [&] {
        for (qsizetype n = 1; n <= typed.size(); ++n)
            build(typed.left(n));
    });
    print(out, LoadTestReport::block(QStringLiteral("Typing \"screenshot\" letter by letter"), typing));
    print(out, {QStringLiteral("Memory"),
                   QStringLiteral("  after %1 queries: %2 over baseline")
                       .arg(queries)
                       .arg(LoadTestReport::megabytes(ProcessMemory::residentBytes() - baseline))});

    ClipStore::Filter newest;
    // Bounds the hunt for the largest item, so in a bigger library a longer text outside these
    // 20,000 is not considered. The list lives until report() returns, and the peak figure at the
    // end includes it.
    newest.limit = 20000;
    const std::vector<ClipItem> items = store.items(newest);
    if (!items.empty()) {
        // The first of the longest texts wins, so a tie keeps the newer item.
        const ClipItem* largest = &items.front();
        // An item without text counts as length 0.
        for (const ClipItem& item : items)
            if (item.text.value_or(QString()).size() > largest->text.value_or(QString()).size())
                largest = &item;
        const QString id = largest->id;
        const QString label = QStringLiteral("Loading the largest item (%1 chars)")
                                  .arg(grouped(largest->text.value_or(QString()).size()));
        print(out, LoadTestReport::block(label, timed(20, [&] { store.item(id); })));
    }
    print(out, {QStringLiteral("  peak footprint %1 over baseline\n")
                       .arg(LoadTestReport::megabytes(ProcessMemory::peakResidentBytes() - baseline))});
    return 0;
}

int run(const LaunchOptions& options, QTextStream& out)
{
    // Rejects negative counts before the session is opened. A malformed count passes here as 0,
    // and report() then falls back to the default of 20,000.
    if (parsedCount(options).value_or(0) < 0 || parsedNumber(options.screenshotCount()).value_or(0) < 0) {
        print(out, {QStringLiteral("✗ count must be 0 or more")});
        return 1;
    }
    const ScratchSession session(options, QStringLiteral("fenwix-loadtest-"));
    if (!session.store()) {
        print(out, {QStringLiteral("✗ could not open the library")});
        return 1;
    }
    return report(options, *session.store(), Settings::shared(), out);
}

} // namespace LoadTest
