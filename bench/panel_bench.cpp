// Panel lists over a library of 100,000 varied items: the browse list shown at each summon, search lists,
// and a query typed one letter at a time (each keystroke's list). Goals: browse under 5 ms, each
// keystroke's list under 20 ms once a word is typed, and clearing the query during a search under 5 ms.
// On an X server (QT_QPA_PLATFORM=xcb) also the real panel: a summon from show() to its first frame on
// the server (goal under 50 ms), and one keystroke in the search field to the repainted list (goal under
// 16 ms plus the store's search, both printed).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <random>
#include <xcb/xcb.h>

#include "App/PlatformServices.h"
#include "Panel/ClipPanel.h"
#include "Panel/PanelController.h"
#include "Panel/Views/PanelView.h"
#include "Panel/PanelHostingView.h"
#include "Panel/PanelModel.h"
#include "Paste/ItemActions.h"
#include "Paste/Paster.h"
#include "Platform/XcbSession.h"
#include "Panel/ThumbnailCache.h"
#include "Store/ClipStore.h"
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

// The real panel on the X server, and whether any of its widgets has painted since `painted` was cleared.
struct ShownPanel : QObject {
    std::shared_ptr<Paster> paster = std::make_shared<Paster>(
        ItemActions(library->store, PlatformServices::opener()), &PlatformServices::pasterServices);
    std::unique_ptr<PanelController> controller;
    bool painted = false;
    bool listApplied = false;
    bool paintedWithList = false; // a paint since the new list was applied

    ShownPanel()
    {
        PanelController::Services services = PanelController::Services::system();
        services.focus = PlatformServices::windowFocus();
        controller = std::make_unique<PanelController>(library->store, paster, &PanelView::make, services);
        QObject::connect(&controller->model(), &PanelModel::rowsChanged, this, [this] { listApplied = true; });
        qApp->installEventFilter(this);
        settle(200);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == &controller->panel())
        {
            painted = true; // the backing store is flushed to the server in the same turn
            paintedWithList = paintedWithList || listApplied;
        }
        return false;
    }

    static void settle(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    template <typename F>
    static void waitFor(F condition)
    {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

    // A round trip: everything sent before it (the frame among it) has reached the server.
    static void sync()
    {
        if (xcb_connection_t* c = XcbSession::connection())
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
};

void BM_Summon(benchmark::State& state)
{
    ShownPanel panel;
    for (auto _ : state) {
        panel.painted = false;
        QElapsedTimer t;
        t.start();
        panel.controller->show();
        ShownPanel::waitFor([&] { return panel.painted; });
        ShownPanel::sync();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        panel.controller->hide();
        ShownPanel::settle(60);
    }
}

void BM_KeystrokeRepaint(benchmark::State& state)
{
    ShownPanel panel;
    panel.controller->show();
    ShownPanel::settle(300);
    QLineEdit* field = panel.controller->hosting().findChild<QLineEdit*>();
    const QString before = QStringLiteral("meetin");
    double total = 0;
    double applied = 0; // to the new list in the model
    for (auto _ : state) {
        panel.controller->model().setQuery(before);
        ShownPanel::waitFor([&] { return panel.controller->model().query() == before; });
        ShownPanel::settle(40);
        panel.listApplied = false;
        panel.paintedWithList = false;
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
        QCoreApplication::sendEvent(field, &press);
        ShownPanel::waitFor([&] { return panel.listApplied; });
        applied += double(t.nsecsElapsed()) / 1e9;
        ShownPanel::waitFor([&] { return panel.paintedWithList; });
        ShownPanel::sync();
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        total += seconds;
        state.SetIterationTime(seconds);
    }
    // The store's part: the same search alone.
    QElapsedTimer search;
    search.start();
    constexpr int runs = 5;
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(PanelModel::build(QStringLiteral("meeting"), *library->store));
    const double searchMs = double(search.nsecsElapsed()) / 1e6 / runs;
    const double totalMs = total * 1000 / double(state.iterations());
    state.counters["search_ms"] = searchMs;
    // Everything but the search: the key into the field, the hops to the search queue and back, applying
    // the list and painting it.
    state.counters["rest_ms"] = totalMs - searchMs;
    state.counters["listed_ms"] = applied * 1000 / double(state.iterations());
    panel.controller->hide();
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
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        PlatformServices::installShared();
        benchmark::RegisterBenchmark("PanelSummonToFirstFrame/100000", BM_Summon)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(20);
        benchmark::RegisterBenchmark("PanelKeystrokeToRepaintedList/100000", BM_KeystrokeRepaint)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(20);
    } else {
        std::fprintf(stderr, "not on an X server: the summon and repaint benchmarks are left out\n");
    }

    benchmark::RegisterBenchmark("PanelBrowseList/100000", BM_BrowseList)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("PanelBrowsePrepare/100000", BM_BrowsePrepare)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("PanelBrowsePrepareAfterWrite/100000", BM_BrowsePrepareAfterWrite)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("PanelClearDuringSearch/100000", [](benchmark::State& s) { clearDuringSearch(s, false); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(50);
    benchmark::RegisterBenchmark("PanelClearDuringSearchAfterChange/100000",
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
