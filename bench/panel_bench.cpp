// Panel lists over a library of 100,000 varied items: the browse list shown at each summon, search lists,
// and a query typed one letter at a time (each keystroke's list). Goals: browse under 5 ms, each
// keystroke's list under 20 ms once a word is typed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>

#include "Panel/PanelModel.h"
#include "Panel/ThumbnailCache.h"
#include "Store/ClipStore.h"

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
        library->store->db.write([&] {
            for (int i = start; i < std::min(count, start + batch); ++i)
                library->store->insert(makeItem(rng, i, newest));
        });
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

} // namespace

int main(int argc, char** argv)
{
    constexpr int items = 100000;
    std::fprintf(stderr, "seeding a library of %d items...\n", items);
    QElapsedTimer seeding;
    seeding.start();
    seed(items); // before the application object: no change events are queued for the seed
    std::fprintf(stderr, "seeded in %.1f s\n", double(seeding.elapsed()) / 1000.0);
    QCoreApplication app(argc, argv);

    benchmark::RegisterBenchmark("PanelBrowseList/100000", BM_BrowseList)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("PanelBrowsePrepare/100000", BM_BrowsePrepare)->Unit(benchmark::kMillisecond)->UseRealTime();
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
