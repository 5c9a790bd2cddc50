// Panel lists over a library of 100,000 varied items (or the one `--library DIR` names, such as one made
// by `tavrix --load-test N --library DIR`): the browse list shown at each summon, search lists, and a
// query typed one letter at a time (each keystroke's list). Goals: browse under 5 ms, each keystroke's
// list under 20 ms once a word is typed, and clearing the query during a search under 5 ms. On an X
// server (QT_QPA_PLATFORM=xcb) also the real panel (PanelOnServer.cpp): a summon by the shortcut's key and
// by show() to its first frame on the server (goals under 30 and 50 ms), and one keystroke in the search
// field to the repainted list (goal under 16 ms plus the store's search, both printed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "PanelOnServer.h"
#include "Panel/PanelModel.h"
#include "Panel/ThumbnailCache.h"
#include "Store/ClipStore.h"
#include "Util/EnglishPlurals.h"
#include "Util/MainQueue.h"

namespace {

const char* const words[] = {"meeting", "project", "budget", "report", "design", "review", "schedule", "invoice",
    "customer", "release", "feature", "backlog", "sprint", "deadline", "office", "travel", "flight", "hotel",
    "address", "password", "account", "server", "deploy", "config", "database", "query", "index", "table",
    "kitchen", "recipe", "garden", "weather", "music", "concert", "ticket", "museum", "library", "school",
    "family", "birthday", "holiday", "summer", "winter", "morning", "evening", "coffee", "dinner", "lunch",
    "article", "chapter", "section", "paragraph", "summary", "question", "answer", "problem", "solution",
    "network", "router", "printer", "monitor", "keyboard", "window", "screen", "folder", "archive", "backup",
    "quarterly", "marketing", "strategy", "analysis", "forecast", "revenue", "growth", "hiring", "onboarding",
    "the", "and", "for", "with", "from", "about", "after", "before", "under", "over", "between", "during",
    "please", "thanks", "tomorrow", "today", "yesterday", "next", "last", "week", "month", "year", "zebra",
    "ocelot", "quokka", "narwhal", "axolotl", "pangolin"};
constexpr int wordCount = int(std::size(words));

const char* const sites[] = {"github.com", "news.ycombinator.com", "en.wikipedia.org", "docs.qt.io",
    "stackoverflow.com", "example.org", "blog.example.net", "shop.example.com"};

QString sentence(std::mt19937& rng, int minWords, int maxWords)
{
    std::uniform_int_distribution<int> count(minWords, maxWords);
    std::uniform_int_distribution<int> pick(0, wordCount - 1);
    QStringList out;
    const int n = count(rng);
    for (int i = 0; i < n; ++i)
        out << QString::fromLatin1(words[pick(rng)]);
    return out.join(' ');
}

ClipItem makeItem(std::mt19937& rng, int i, double newest)
{
    ClipItem item;
    item.id = ClipItem::makeID();
    // Spread over about 120 days, newest first at index 0.
    item.createdAt = newest - i * 104.0;
    item.updatedAt = item.createdAt;
    const int kind = i % 10;
    if (kind < 6) {
        item.kind = ItemKind::text;
        item.text = kind == 0 ? sentence(rng, 60, 300) : sentence(rng, 3, 40);
    } else if (kind < 8) {
        item.kind = ItemKind::link;
        const char* site = sites[i % std::size(sites)];
        item.text = QStringLiteral("https://%1/%2/%3").arg(site).arg(words[i % wordCount]).arg(i);
        item.title = sentence(rng, 3, 9);
        item.source.domain = QString::fromLatin1(site);
    } else {
        item.kind = ItemKind::code;
        item.text = QStringLiteral("func %1_%2() {\n    let %3 = %4(%5)\n    return %3\n}\n")
                        .arg(words[i % wordCount]).arg(i).arg(words[(i * 7) % wordCount])
                        .arg(words[(i * 13) % wordCount]).arg(i % 97);
    }
    // Every twentieth item repeats an earlier content, as repeated copies do.
    const QString content = (i % 20 == 19) ? QStringLiteral("repeat %1").arg(i % 400) : *item.text;
    if (i % 20 == 19)
        item.text = content;
    item.contentHash = QString::fromLatin1(QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex());
    item.isSaved = i % 3000 == 7;
    return item;
}

struct Library {
    QTemporaryDir dir;
    std::shared_ptr<ClipStore> store;
};

Library* library = nullptr;

void seed(int count)
{
    library = new Library;
    library->store = std::make_shared<ClipStore>(LibraryPaths{library->dir.path()});
    std::mt19937 rng(42);
    const double newest = double(QDateTime::currentSecsSinceEpoch());
    const int batch = 2000;
    for (int start = 0; start < count; start += batch) {
        std::vector<ClipItem> items;
        for (int i = start; i < std::min(count, start + batch); ++i)
            items.push_back(makeItem(rng, i, newest));
        library->store->insertAll(items);
    }
}

void BM_BrowseList(benchmark::State& state)
{
    size_t rows = 0;
    for (auto _ : state) {
        auto sections = PanelModel::build(QString(), *library->store);
        rows = 0;
        for (const auto& s : sections)
            rows += s.items.size();
        benchmark::DoNotOptimize(sections);
    }
    state.counters["rows"] = double(rows);
}

// What a summon does: the browse list built and applied at once, the height frozen, the first row selected.
void BM_BrowsePrepare(benchmark::State& state)
{
    static ThumbnailCache thumbnails;
    PanelModel model(library->store, nullptr, &thumbnails);
    model.flushPendingWork();
    for (auto _ : state)
        model.prepare();
    state.counters["rows"] = double(model.rows().size());
}

// A summon right after a write whose reload has not come back: the browse page read on the main thread.
void BM_BrowsePrepareAfterWrite(benchmark::State& state)
{
    static ThumbnailCache thumbnails;
    PanelModel model(library->store, nullptr, &thumbnails);
    model.flushPendingWork();
    const QString newest = model.items().front().id;
    for (auto _ : state) {
        state.PauseTiming();
        library->store->touch(newest);
        state.ResumeTiming();
        model.prepare();
    }
    state.counters["rows"] = double(model.rows().size());
}

// Clearing the query while a one-letter search is under way: what the main thread waits for (the browse
// list applied at once, from the page read last when nothing was written since; the search, on a
// connection of its own, is cancelled). "longest" is the worst single clear. With `changed`, an item is
// rewritten as the search starts.
void clearDuringSearch(benchmark::State& state, bool changed)
{
    static ThumbnailCache thumbnails;
    PanelModel model(library->store, nullptr, &thumbnails);
    model.flushPendingWork();
    const std::optional<ClipItem> rewritten = library->store->item(model.items().back().id);
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model.setQuery(QStringLiteral("s"));
        if (changed && rewritten)
            library->store->update(*rewritten);
        MainQueue::runFor(0.004); // the search is running by now; the main loop turns meanwhile
        state.ResumeTiming();
        QElapsedTimer clear;
        clear.start();
        model.setQuery(QString());
        longest = std::max(longest, double(clear.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        model.flushPendingWork();
        state.ResumeTiming();
    }
    state.counters["longest_ms"] = longest;
}

void searchList(benchmark::State& state, const QString& query)
{
    size_t rows = 0;
    for (auto _ : state) {
        auto sections = PanelModel::build(query, *library->store);
        rows = sections.empty() ? 0 : sections[0].items.size();
        benchmark::DoNotOptimize(sections);
    }
    state.counters["rows"] = double(rows);
}

// `--library DIR` (taken out of the arguments), or nothing.
std::optional<QString> libraryArgument(int& argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) != "--library")
            continue;
        const QString dir = QString::fromLocal8Bit(argv[i + 1]);
        for (int j = i; j + 2 <= argc; ++j)
            argv[j] = argv[j + 2];
        argc -= 2;
        return dir;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    std::string size = "100000";
    if (const std::optional<QString> dir = libraryArgument(argc, argv)) {
        library = new Library;
        library->store = std::make_shared<ClipStore>(LibraryPaths{*dir});
        size = std::to_string(library->store->count());
        std::fprintf(stderr, "library of %s items at %s\n", size.c_str(), qPrintable(*dir));
    } else {
        constexpr int items = 100000;
        std::fprintf(stderr, "seeding a library of %d items...\n", items);
        QElapsedTimer seeding;
        seeding.start();
        seed(items); // before the application object: no change events are queued for the seed
        std::fprintf(stderr, "seeded in %.1f s\n", double(seeding.elapsed()) / 1000.0);
    }
    const auto named = [&](const char* name) { return std::string(name) + "/" + size; };
    QApplication app(argc, argv);
    EnglishPlurals::install();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        registerPanelOnServer(library->store, size);
    else
        std::fprintf(stderr, "not on an X server: the summon and repaint benchmarks are left out\n");

    benchmark::RegisterBenchmark(named("PanelBrowseList").c_str(), BM_BrowseList)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(named("PanelBrowsePrepare").c_str(), BM_BrowsePrepare)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(named("PanelBrowsePrepareAfterWrite").c_str(), BM_BrowsePrepareAfterWrite)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(named("PanelClearDuringSearch").c_str(), [](benchmark::State& s) { clearDuringSearch(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(50);
    benchmark::RegisterBenchmark(named("PanelClearDuringSearchAfterChange").c_str(),
        [](benchmark::State& s) { clearDuringSearch(s, true); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(50);
    for (const char* q : {"meeting", "axolotl", "project budget", "github"})
        benchmark::RegisterBenchmark(("PanelSearchList/" + std::string(q)).c_str(),
            [q](benchmark::State& s) { searchList(s, QString::fromLatin1(q)); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    // One keystroke at a time.
    const QString typed = QStringLiteral("quarterly report");
    for (int n = 1; n <= typed.size(); ++n) {
        const QString prefix = typed.left(n);
        if (prefix.endsWith(' '))
            continue; // the same trimmed query as the keystroke before
        benchmark::RegisterBenchmark(("PanelKeystroke/\"" + prefix.toStdString() + "\"").c_str(),
            [prefix](benchmark::State& s) { searchList(s, prefix); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete library;
    return 0;
}
