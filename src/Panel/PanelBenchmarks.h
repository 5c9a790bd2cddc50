#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "Util/Lifetime.h"

class BenchmarkRun;
class PanelModel;

// The panel benchmarks: the selection stepped up and down the list with the side preview open (then the
// preview opened and closed), and the whole list walked down and back, at display rate, reporting
// main-loop overshoot, the worst stalls with the kind shown, render latencies and memory on standard
// error. They drive the panel model of a panel already on screen.
class PanelBenchmarks final : public QObject {
    Q_OBJECT

public:
    struct Services {
        std::function<double()> clock;                                   // seconds, monotonic
        std::function<void(double seconds, std::function<void()>)> after; // run later on this thread
        std::function<void(const QString&)> write;                       // one report line
        std::function<int64_t()> footprint;                              // resident bytes
        static Services standard(QObject* context);
    };

    PanelBenchmarks(PanelModel& model, Services services, QObject* parent = nullptr);
    explicit PanelBenchmarks(PanelModel& model, QObject* parent = nullptr);
    ~PanelBenchmarks() override;

    bool isRunning() const { return running_; }
    // `iterations` steps at 60 Hz, then 60 preview toggles at 30 Hz; then `completion`.
    void runPreview(int iterations, std::function<void()> completion);
    // Twice the list's length in steps at 60 Hz; then `completion`.
    void runScroll(std::function<void()> completion);
    // What the launch switches ask for, one after another, with one completion at the end.
    void runRequested(bool preview, bool scroll, std::function<void()> completion);

private:
    struct Run;
    void start(std::shared_ptr<Run> run, double firstDelay);
    void scheduleTick(std::shared_ptr<Run> run);
    void runToggle(int iterations, std::function<void()> completion);
    bool refuse(const char* tag, const std::function<void()>& completion);

    PanelModel& model_;
    Services services_;
    bool running_ = false;
    Lifetime lifetime_;
};
