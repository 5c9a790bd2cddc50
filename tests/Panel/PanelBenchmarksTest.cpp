/*
 * Tests the arithmetic behind the panel's benchmarks first, then whole runs against a simulated
 * clock. PanelBenchmarks reads the time, schedules blocks, prints lines and measures memory
 * through four injected functions, so the fixture can take the place of the main loop. A started
 * run queues a block in due; runAll executes the blocks in order of deadline, and these may queue
 * further ones until the run ends. Results are read from the collected lines and the completion
 * callback.
 */
#include <map>

#include "Panel/BenchmarkRun.h"
#include "Panel/PanelBenchmarks.h"
#include "Panel/PreviewDiagnostics.h"
#include "PanelModelFixture.h"

namespace {

TEST(BenchmarkRun, FirstTickEntersNoFigureAndStallsKeepTheirOrder)
{
    // The interval is 1/60 s, and an overshoot is how far a gap exceeds it. The second tick comes
    // 2 ms late; the third follows after 1/60 s less 2 ms, and that negative result is clamped to
    // 0. Three ticks thus give two figures.
    BenchmarkRun run(10.0, 1.0 / 60);
    EXPECT_EQ(run.tick(10.5), std::nullopt); // spans the start delay
    EXPECT_NEAR(*run.tick(10.5 + 1.0 / 60 + 0.002), 2.0, 1e-6);
    EXPECT_EQ(*run.tick(10.5 + 2.0 / 60), 0.0); // early: no overshoot
    EXPECT_EQ(run.overshoots().size(), 2u);

    run.addStall(3, ItemKind::text);
    run.addStall(5, ItemKind::link);
    run.addStall(3, std::nullopt);
    run.addStall(1, ItemKind::image);
    run.addStall(3, ItemKind::code);
    run.addStall(0.5, ItemKind::app);
    // Five of the six stalls are listed, largest first. The three of 3 ms keep the order they were
    // added in, and the 0.5 ms one drops out.
    EXPECT_EQ(run.worstStalls(), "link=5.00ms, text=3.00ms, unknown=3.00ms, code=3.00ms, image=1.00ms");
}

TEST(BenchmarkRun, SelectionBouncesBetweenTheEnds)
{
    // Row 0 gives 1 and the last row gives -1, whatever the direction was; in between it is kept.
    // An index past the end, 7 of 5 rows, also turns back.
    const struct { int direction, index, rows, next; } cases[] = {
        {1, 0, 5, 1}, {-1, 0, 5, 1}, {1, 2, 5, 1}, {-1, 2, 5, -1}, {1, 4, 5, -1}, {1, 7, 5, -1}, {-1, 1, 2, -1}, {1, 0, 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BenchmarkRun::bounced(c.direction, c.index, c.rows), c.next) << c.index << " of " << c.rows;
}

TEST(BenchmarkRun, MorphLine)
{
    EXPECT_EQ(morphLine({}, true, ItemKind::text), std::nullopt);
    // Two stamps make a single gap, too few for a line. In the next case the gaps are 16, 30, 16
    // and 438 ms, and the last is not counted as a frame.
    EXPECT_EQ(morphLine({1.0, 1.016}, true, ItemKind::text), std::nullopt);
    EXPECT_EQ(morphLine({1.0, 1.016, 1.046, 1.062, 1.5}, true, ItemKind::screenshot),
        "[morph] expand screenshot: 3 frames, worst 30.0ms, >25ms: 1");
    EXPECT_EQ(morphLine({0, 0.01, 0.02}, false, std::nullopt), "[morph] collapse ?: 2 frames, worst 10.0ms, >25ms: 0");
}

// A clock that only moves when the next scheduled block is due; every tick comes 1 ms late.
class PanelBenchmarksTest : public PanelModelFixture {
protected:
    double time = 100;
    // A multimap keeps equal deadlines in insertion order, so blocks due together run in the order
    // they were scheduled.
    std::multimap<double, std::function<void()>> due;
    QStringList lines;

    PanelBenchmarks::Services services()
    {
        return {[this] { return time; }, [this](double seconds, std::function<void()> block) { due.emplace(time + seconds, std::move(block)); },
            [this](const QString& line) { lines << line; }, [] { return int64_t(50) * 1048576; }};
    }

    void runAll()
    {
        while (!due.empty()) {
            auto next = due.begin();
            // The clock moves to 1 ms past the deadline and never backwards: a block whose
            // deadline has already passed runs 1 ms after the current time.
            time = std::max(time, next->first) + 0.001;
            // The block is moved out and its entry erased before the call, because the block may
            // add to due while it runs.
            auto block = std::move(next->second);
            due.erase(next);
            block();
        }
    }
};

TEST_F(PanelBenchmarksTest, RefusedWithFewerThanTwoItems)
{
    addMany(1, "only", now);
    auto model = makeModel();
    PanelBenchmarks benchmarks(*model, services());
    int completed = 0;
    benchmarks.runPreview(240, [&] { ++completed; });
    benchmarks.runScroll([&] { ++completed; });
    // Completion is called on a refusal too, and without the clock moving, so a caller waiting for
    // it can go on.
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(lines, QStringList({"[preview-perf] benchmark unavailable: fewer than two items",
                         "[scroll-perf] benchmark unavailable: fewer than two items"}));
    EXPECT_TRUE(due.empty());
}

TEST_F(PanelBenchmarksTest, PreviewThenToggleLeaveTheStartDelayOut)
{
    addMany(3, "item", now);
    auto model = makeModel();
    PanelBenchmarks benchmarks(*model, services());
    int completed = 0;
    benchmarks.runPreview(240, [&] { ++completed; });
    EXPECT_TRUE(benchmarks.isRunning());
    EXPECT_EQ(model->presentation(), PreviewPresentation::side);
    runAll();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(benchmarks.isRunning());
    ASSERT_GE(lines.size(), 3);
    // 240 ticks aimed at their own deadlines, each 1 ms late: 239 gaps of exactly one interval, and
    // never the half-second start delay.
    EXPECT_EQ(lines[0].toStdString(), "[preview-perf] main-loop overshoot n=239 mean=0.00ms p95=0.00ms max=0.00ms");
    EXPECT_EQ(lines[1].toStdString(), "[preview-perf] worst stalls text=0.00ms, text=0.00ms, text=0.00ms, text=0.00ms, text=0.00ms");
    EXPECT_EQ(lines.last().toStdString(), lines.filter("open-close").value(0).toStdString()) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.last().startsWith("[preview-perf] open-close overshoot n=59 ")) << lines.last().toStdString();
}

TEST_F(PanelBenchmarksTest, ScrollWalksTwoPassesOfTwoRows)
{
    const std::vector<ClipItem> items = addMany(2, "row", now);
    auto model = makeModel();
    PanelBenchmarks benchmarks(*model, services());
    std::vector<QString> selected;
    QObject::connect(model.get(), &PanelModel::selectedIDChanged, [&] { selected.push_back(model->selectedID().value_or("")); });
    bool completed = false;
    benchmarks.runScroll([&] { completed = true; });
    runAll();
    EXPECT_TRUE(completed);
    // The first item is selected, then four steps alternate between the two rows.
    EXPECT_EQ(QStringList(selected.begin(), selected.end()).join(' ').toStdString(),
        QStringList({items[0].id, items[1].id, items[0].id, items[1].id, items[0].id}).join(' ').toStdString());
    EXPECT_EQ(lines.value(0).toStdString(), "[scroll-perf] 2 rows, two passes");
    // Four steps give three figures, as the first tick yields none.
    EXPECT_TRUE(lines.value(1).startsWith("[scroll-perf] main-loop overshoot n=3 "));
    EXPECT_EQ(lines.value(3).toStdString(), "[scroll-perf] memory 50.0 MB before, 50.0 MB peak, 50.0 MB after");
    EXPECT_EQ(lines.value(4).toStdString(), "[scroll-perf] memory 50.0 MB two seconds later");
}

TEST_F(PanelBenchmarksTest, BothSwitchesRunInOrderWithOneCompletion)
{
    addMany(4, "item", now);
    auto model = makeModel();
    PanelBenchmarks benchmarks(*model, services());
    int completed = 0;
    // The preview benchmark prints its last line, the open-close one, before the scroll benchmark
    // prints its first, and the two share one completion.
    benchmarks.runRequested(true, true, [&] { ++completed; });
    runAll();
    EXPECT_EQ(completed, 1);
    QStringList tags;
    for (const QString& line : lines)
        tags << line.section(' ', 0, 2);
    EXPECT_EQ(tags.join('|').toStdString(), QStringList({"[preview-perf] main-loop overshoot", "[preview-perf] worst stalls", "[preview-perf] open-close overshoot",
                        "[scroll-perf] 4 rows,", "[scroll-perf] main-loop overshoot", "[scroll-perf] worst stalls",
                        "[scroll-perf] memory 50.0", "[scroll-perf] memory 50.0"}).join('|').toStdString());
}

} // namespace
