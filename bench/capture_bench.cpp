// Classification cost of the clippings the capture path sees most, and of one at the length limit; and
// the time from a copy reaching the capture queue to its row being stored, in a full library with the
// enrichment and a search running beside it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#include "Capture/CaptureService.h"
#include "Capture/ContentClassifier.h"
#include "Diagnostics/LoadTest.h"
#include "Enrichment/EnrichmentPipeline.h"
#include "Platform/UserDefaults.h"
#include "Store/ClipStore.h"
#include "Store/Settings.h"
#include "Util/SerialQueue.h"
#include "Support/ImageBytes.h"

namespace {

void classify(benchmark::State& state, const QString& text)
{
    const std::optional<QString> app;
    for (auto _ : state)
        benchmark::DoNotOptimize(ContentClassifier::classify(text, app));
}

const QString code = QStringLiteral("function total(items) {\n  let sum = 0;\n  for (const item of items) {\n"
                                    "    sum += item.price * item.count;\n  }\n  return sum;\n}\n");

// A screenshot of a few lines of text, different for each n, for the thumbnail and text recognition.
QByteArray screenshot(int n)
{
    QImage image(900, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 4; ++line)
        painter.drawText(20, 60 + 60 * line, QStringLiteral("Quarterly revenue %1 line %2 of the report").arg(n).arg(line));
    painter.end();
    return ImageBytes::encode(image, "png");
}

// Seconds since 1970, as `strace -ttt` prints them, so a copy's times line up with a trace of the run.
double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The calling thread's processor time and its time spent runnable but waiting for a processor, in ms.
struct ThreadTimes {
    double cpuMs = 0;
    double runQueueMs = 0;
};

ThreadTimes threadTimes()
{
    ThreadTimes times;
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    times.cpuMs = double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6;
    if (FILE* stat = std::fopen("/proc/thread-self/schedstat", "r")) {
        unsigned long long running = 0, waiting = 0;
        if (std::fscanf(stat, "%llu %llu", &running, &waiting) == 2)
            times.runQueueMs = double(waiting) / 1e6;
        std::fclose(stat);
    }
    return times;
}

// One copy's way through the capture queue, for finding what a slow one waited on.
struct CopyTimes {
    double handed = 0, started = 0, stored = 0; // wallSeconds()
    ThreadTimes spent;                          // by the capture queue's thread while it stored the copy
};

// With TAVRIX_CAPTURE_TIMES set, writes a line per copy to that file once the copies are done: its number,
// kind, the three times, its wait in ms, and the capture thread's processor and run-queue time.
void writeCopyTimes(const std::vector<CopyTimes>& copies, const std::vector<double>& waits)
{
    const QByteArray path = qgetenv("TAVRIX_CAPTURE_TIMES");
    FILE* file = path.isEmpty() ? nullptr : std::fopen(path.constData(), "w");
    if (!file)
        return;
    for (size_t i = 0; i < copies.size(); ++i) {
        const CopyTimes& c = copies[i];
        std::fprintf(file, "%zu %s %.6f %.6f %.6f wait=%.3f cpu=%.1f runq=%.1f\n", i, i % 10 == 0 ? "shot" : "text",
            c.handed, c.started, c.stored, waits[i], c.spent.cpuMs, c.spent.runQueueMs);
    }
    std::fclose(file);
}

double percentile(std::vector<double> sorted, double p)
{
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, size_t(std::floor(double(sorted.size()) * p)))];
}

// 200 copies at ten a second into a library of state.range(0) items, one in ten a screenshot that the
// enrichment thumbnails and reads, while another thread searches as someone typing would. A copy's
// time runs from the moment it is handed to the capture queue (as the clipboard monitor hands it over)
// to its row being stored, so a copy that waits behind a slow one counts the wait. The hand-over itself
// may come late, when this thread wakes late from its wait for the next copy: that lateness belongs to
// the benchmark's pacing, not to the capture, and is reported on its own ("late_ms").
void captureUnderLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    UserDefaults::setConfigRoot(dir.filePath("config"));
    Settings settings(std::make_shared<UserDefaults>());
    ClipStore store(LibraryPaths{dir.filePath("library")});
    LoadTest::seed(state.range(0), store);
    EnrichmentPipeline enrichment(store, [] { return false; });
    CaptureService capture(store, settings);
    capture.enricher = [&enrichment](const ClipItem& item) { enrichment.enrich(item); };

    constexpr int copies = 200;
    std::vector<double> waits(copies, 0.0);
    std::vector<double> late(copies, 0.0);
    std::vector<CopyTimes> times(copies);
    std::atomic<int> stored{0};
    std::atomic<bool> searching{true};
    std::thread searcher([&] {
        const QString typed[] = {"q", "qu", "qua", "quar", "quart", "s", "sc", "scr", "screen", "f", "fu", "func",
            "lorem", "lorem i", "lorem ipsum"};
        ClipStore::Filter filter;
        filter.limit = 200;
        for (size_t i = 0; searching; ++i)
            benchmark::DoNotOptimize(store.search(typed[i % std::size(typed)], filter));
    });
    // The clipboard monitor hands over a request it has already read, so the copies are made first: the
    // painting of a screenshot is no part of its capture.
    std::vector<CaptureRequest> requests(copies);
    for (int i = 0; i < copies; ++i) {
        CaptureRequest& request = requests[size_t(i)];
        if (i % 10 == 0) {
            request.data = screenshot(i);
            request.uti = QStringLiteral("public.png");
            request.kind = ItemKind::screenshot;
        } else {
            request.text = QStringLiteral("copy %1 of the meeting notes for the quarterly review").arg(i);
        }
    }
    for (auto _ : state) {
        SerialQueue queue("capture");
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < copies; ++i) {
            const qint64 due = 100 * i;
            while (clock.elapsed() < due)
                QCoreApplication::processEvents(QEventLoop::AllEvents, int(due - clock.elapsed()));
            CaptureRequest request = requests[size_t(i)];
            request.createdAt = store.now();
            const double handed = double(clock.nsecsElapsed()) / 1e6;
            late[size_t(i)] = handed - double(due);
            times[size_t(i)].handed = wallSeconds();
            queue.async([&, request, i, handed] {
                CopyTimes& copy = times[size_t(i)];
                copy.started = wallSeconds();
                const ThreadTimes before = threadTimes();
                capture.captureSynchronously(request);
                waits[size_t(i)] = double(clock.nsecsElapsed()) / 1e6 - handed;
                const ThreadTimes after = threadTimes();
                copy.stored = wallSeconds();
                copy.spent = {after.cpuMs - before.cpuMs, after.runQueueMs - before.runQueueMs};
                ++stored;
            });
        }
        while (stored < copies)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    searching = false;
    searcher.join();
    writeCopyTimes(times, waits);
    state.counters["p50_ms"] = percentile(waits, 0.5);
    state.counters["p99_ms"] = percentile(waits, 0.99);
    state.counters["max_ms"] = *std::max_element(waits.begin(), waits.end());
    state.counters["late_ms"] = *std::max_element(late.begin(), late.end());
}

} // namespace

BENCHMARK_CAPTURE(classify, short_text, QStringLiteral("Meet at the station at five"));
BENCHMARK_CAPTURE(classify, address, QStringLiteral("https://www.example.com/articles/my-first-post.html"));
BENCHMARK_CAPTURE(classify, colour, QStringLiteral("#1d1d1f"));
BENCHMARK_CAPTURE(classify, code_snippet, code);
BENCHMARK_CAPTURE(classify, prose_1MB, QString(1024 * 1024 / 8, QChar('w')).replace(QChar('w'), "Lorem ip"));

static void inferLanguage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ContentClassifier::inferLanguage(code));
}
BENCHMARK(inferLanguage);

BENCHMARK(captureUnderLoad)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    // Screenshots are painted offscreen; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
