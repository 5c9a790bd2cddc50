/*
 * Steps the panel model on a timer and reports how late the main loop got to each step. A run is a
 * shared record with a tick and an end callback: start stamps its beginning, and scheduleTick arms
 * itself again until the steps are used up, then calls the end callback. That one writes the
 * figures and, after a pause, goes on to the next stage or the completion. Time, timers, output
 * and memory readings come through the services, and delayed blocks do nothing once the lifetime
 * watch has ended.
 */
#include "Panel/PanelBenchmarks.h"

#include <QTimer>
#include <cmath>

#include "Panel/BenchmarkRun.h"
#include "Panel/PanelModel.h"
#include "Panel/PreviewDiagnostics.h"
#include "Util/ProcessMemory.h"

namespace {

// The kind a stall is charged to; none when nothing is selected.
std::optional<ItemKind> kindOf(const PanelModel& model)
{
    if (const std::optional<ClipItem> item = model.selectedItem())
        return item->kind;
    return std::nullopt;
}

double megabytes(int64_t bytes) { return double(bytes) / 1048576.0; }

} // namespace

// One run: its timing, what each tick does and what is written at its end.
struct PanelBenchmarks::Run {
    double interval = 1.0 / 60;
    // Counts down to the end of the run, while ticksDone counts up to place the next deadline.
    int remaining = 0;
    double start = 0;
    double firstDelay = 0;
    int ticksDone = 0;
    std::unique_ptr<BenchmarkRun> figures;
    // Both callbacks are called without a check, so they must be set before the run starts.
    std::function<void(Run&, std::optional<double> overshoot)> onTick;
    std::function<void(Run&)> onEnd;
};

// The timers are tied to the context object, so Qt drops a waiting block when that object is
// destroyed. A wait of 0.0161 seconds becomes 17 ms; a deadline already past becomes 0 and runs
// from the event loop, not inside the call.
PanelBenchmarks::Services PanelBenchmarks::Services::standard(QObject* context)
{
    return {
        &PreviewDiagnostics::mediaTime,
        [context](double seconds, std::function<void()> block) {
            // Whole milliseconds, rounded up, so a tick never comes before its deadline.
            QTimer::singleShot(int(std::ceil(std::max(0.0, seconds) * 1000)), Qt::PreciseTimer, context, std::move(block));
        },
        &PreviewDiagnostics::write,
        &ProcessMemory::residentBytes,
    };
}

PanelBenchmarks::PanelBenchmarks(PanelModel& model, Services services, QObject* parent)
    : QObject(parent)
    , model_(model)
    , services_(std::move(services))
{
}

// The pointer is only captured here and first used when a timer is set, after construction.
PanelBenchmarks::PanelBenchmarks(PanelModel& model, QObject* parent)
    : PanelBenchmarks(model, Services::standard(this), parent)
{
}

PanelBenchmarks::~PanelBenchmarks() = default;

// True tells the caller to stop: a run is under way, or there are not two items to step between.
// The completion has then already run, so a chain of runs goes on instead of waiting forever.
bool PanelBenchmarks::refuse(const char* tag, const std::function<void()>& completion)
{
    if (!running_ && model_.items().size() >= 2)
        return false;
    services_.write(QStringLiteral("[%1] benchmark unavailable: fewer than two items").arg(QLatin1String(tag)));
    if (completion)
        completion();
    return true;
}

// The interval, step count and callbacks must be filled in by now, since the figures take the
// interval here and the first deadline is computed at once.
void PanelBenchmarks::start(std::shared_ptr<Run> run, double firstDelay)
{
    running_ = true;
    run->start = services_.clock();
    run->firstDelay = firstDelay;
    run->figures = std::make_unique<BenchmarkRun>(run->start, run->interval);
    scheduleTick(std::move(run));
}

void PanelBenchmarks::scheduleTick(std::shared_ptr<Run> run)
{
    // Every tick is aimed at its own deadline, so late ticks do not push the later ones back.
    const double deadline = run->start + run->firstDelay + run->interval * run->ticksDone;
    // With a start at 10.0, a first delay of 0.5 and 60 Hz, the tick after 30 finished ones is due
    // at 10.5 + 30/60 = 11.0, however late the others were. The block holds the run, which keeps
    // it alive between ticks.
    services_.after(deadline - services_.clock(), [this, run, alive = lifetime_.watch()] {
        if (!alive)
            return;
        const std::optional<double> overshoot = run->figures->tick(services_.clock());
        run->onTick(*run, overshoot);
        // Has to be counted before the next tick is scheduled, or that one would get the same
        // deadline again.
        ++run->ticksDone;
        if (--run->remaining > 0) {
            scheduleTick(run);
            return;
        }
        running_ = false; // before any line is written
        run->onEnd(*run);
    });
}

void PanelBenchmarks::runPreview(int iterations, std::function<void()> completion)
{
    if (refuse("preview-perf", completion))
        return;
    model_.setPreview(true);
    // Drops what earlier previews left behind, so the latency summary covers this run alone.
    PreviewDiagnostics::pending().reset();
    PreviewDiagnostics::renderLatencies().clear();
    auto run = std::make_shared<Run>();
    // Zero or a negative count still makes one step.
    run->remaining = std::max(1, iterations);
    // Shared because it has to outlive this call and carry the kind from one tick to the next.
    auto shown = std::make_shared<std::optional<ItemKind>>(kindOf(model_));
    auto direction = std::make_shared<int>(1);
    run->onTick = [this, shown, direction](Run& r, std::optional<double> overshoot) {
        // A stall is charged to the item that was on screen during the interval that just ended.
        if (overshoot)
            r.figures->addStall(*overshoot, *shown);
        *direction = BenchmarkRun::bounced(*direction, model_.selectedIndex(), int(model_.items().size()));
        model_.move(*direction);
        *shown = kindOf(model_);
    };
    run->onEnd = [this, completion](Run& r) {
        services_.write(QStringLiteral("[preview-perf] main-loop overshoot ") + PreviewDiagnostics::summary(r.figures->overshoots()));
        services_.write(QStringLiteral("[preview-perf] worst stalls ") + r.figures->worstStalls());
        // Latencies recorded during this quarter second still enter the summary below.
        services_.after(0.25, [this, alive = lifetime_.watch(), completion] {
            if (!alive)
                return;
            if (PreviewDiagnostics::enabled())
                services_.write(QStringLiteral("[preview-perf] selection-to-view ")
                    + PreviewDiagnostics::summary(PreviewDiagnostics::renderLatencies()));
            runToggle(60, completion);
        });
    };
    start(run, 0.5);
}

// Goes on from the end of a preview run and makes no check of its own. The 60 steps it is given
// there take two seconds at 30 Hz.
void PanelBenchmarks::runToggle(int iterations, std::function<void()> completion)
{
    PreviewDiagnostics::pending().reset();
    PreviewDiagnostics::renderLatencies().clear();
    auto run = std::make_shared<Run>();
    run->interval = 1.0 / 30;
    run->remaining = iterations;
    run->onTick = [this](Run&, std::optional<double>) {
        // Asks for the opposite of the present state: open when closed, closed when at the side or
        // expanded.
        model_.setPreview(model_.presentation() == PreviewPresentation::closed);
    };
    run->onEnd = [this, completion](Run& r) {
        services_.write(QStringLiteral("[preview-perf] open-close overshoot ") + PreviewDiagnostics::summary(r.figures->overshoots()));
        services_.after(0.25, [this, alive = lifetime_.watch(), completion] {
            if (!alive)
                return;
            if (PreviewDiagnostics::enabled())
                services_.write(QStringLiteral("[preview-perf] open-to-view ")
                    + PreviewDiagnostics::summary(PreviewDiagnostics::renderLatencies()));
            if (completion)
                completion();
        });
    };
    start(run, 0.25);
}

void PanelBenchmarks::runScroll(std::function<void()> completion)
{
    if (refuse("scroll-perf", completion))
        return;
    model_.setPreview(true);
    // Starts at the first row so the walk covers the list from its top; the check above guarantees
    // there is one.
    model_.select(model_.items().front());
    // Fixed for the whole run: a list that changes meanwhile alters neither the number of steps
    // nor the turning point.
    const int rows = int(model_.items().size());
    const int64_t before = services_.footprint();
    auto peak = std::make_shared<int64_t>(before);
    auto direction = std::make_shared<int>(1);
    auto run = std::make_shared<Run>();
    // For 10 rows this is 20 steps, enough for the nine down and the nine back.
    run->remaining = 2 * rows;
    run->onTick = [this, peak, direction, rows](Run& r, std::optional<double> overshoot) {
        // Read before the move, so the selection is still the one shown during the interval that
        // just ended.
        if (overshoot)
            r.figures->addStall(*overshoot, kindOf(model_));
        *peak = std::max(*peak, services_.footprint());
        *direction = BenchmarkRun::bounced(*direction, model_.selectedIndex(), rows);
        model_.move(*direction);
    };
    run->onEnd = [this, completion, before, peak, rows](Run& r) {
        services_.write(QStringLiteral("[scroll-perf] %1 rows, two passes").arg(rows));
        services_.write(QStringLiteral("[scroll-perf] main-loop overshoot ") + PreviewDiagnostics::summary(r.figures->overshoots()));
        services_.write(QStringLiteral("[scroll-perf] worst stalls ") + r.figures->worstStalls());
        services_.write(QString::asprintf("[scroll-perf] memory %.1f MB before, %.1f MB peak, %.1f MB after", megabytes(before),
            megabytes(*peak), megabytes(services_.footprint())));
        // A second reading shows how much memory was given back once the stepping stopped.
        services_.after(2.0, [this, alive = lifetime_.watch(), completion] {
            if (!alive)
                return;
            services_.write(QString::asprintf("[scroll-perf] memory %.1f MB two seconds later", megabytes(services_.footprint())));
            if (completion)
                completion();
        });
    };
    start(run, 0.5);
}

// With both asked for, scrolling starts from the preview run's completion, because a run begun
// while another is going would be refused. The 240 steps take four seconds at 60 Hz.
void PanelBenchmarks::runRequested(bool preview, bool scroll, std::function<void()> completion)
{
    if (preview && scroll) {
        runPreview(240, [this, completion] { runScroll(completion); });
    } else if (preview) {
        runPreview(240, std::move(completion));
    } else if (scroll) {
        runScroll(std::move(completion));
    } else if (completion) {
        completion();
    }
}
