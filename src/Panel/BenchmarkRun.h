#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "Model/ItemKind.h"

// The arithmetic of one panel benchmark run, fed with timestamps: the gap of every tick beyond its
// interval, the stalls with the kind of item shown, the bounce of the selection. The first tick spans
// the deliberate start delay, so it enters no figure.
class BenchmarkRun {
public:
    BenchmarkRun(double start, double interval);

    // A tick at `now` (seconds): its overshoot in milliseconds, recorded; nothing for the first tick.
    std::optional<double> tick(double now);
    void addStall(double overshoot, std::optional<ItemKind> kind);

    const std::vector<double>& overshoots() const { return overshoots_; }
    // The five largest stalls, largest first (equal ones in order of occurrence): "text=3.20ms, link=1.00ms".
    QString worstStalls() const;

    // The direction of the next step for a selection at `index` of `rows`: it bounces between the first
    // and the last row.
    static int bounced(int direction, int index, int rows);

private:
    double last_;
    double interval_;
    bool first_ = true;
    std::vector<double> overshoots_;
    std::vector<std::pair<double, std::optional<ItemKind>>> stalls_;
};

// The "[morph]" line of an animation's frames: the frames within 0.4 s of the first, their intervals,
// the worst and how many exceed 25 ms. Nothing with two timestamps or fewer.
std::optional<QString> morphLine(const std::vector<double>& frameTimes, bool expanded, std::optional<ItemKind> kind);
