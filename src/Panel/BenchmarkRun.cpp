/*
 * Turns timestamps in seconds into millisecond figures. Each tick is measured from the one before
 * it, while stalls form a separate list that only the caller fills, so a large overshoot is not a
 * stall by itself. The selection bounce and the morph line work on their arguments alone.
 */
#include "Panel/BenchmarkRun.h"

#include <QStringList>
#include <algorithm>

BenchmarkRun::BenchmarkRun(double start, double interval)
    : last_(start)
    , interval_(interval)
{
}

std::optional<double> BenchmarkRun::tick(double now)
{
    const double gap = (now - last_) * 1000.0;
    last_ = now;
    // last_ has already moved to now, so the second tick is measured from the first.
    if (std::exchange(first_, false))
        return std::nullopt;
    // With an interval of 0.016, a 20 ms gap gives 4; an early tick gives 0, not a negative.
    const double overshoot = std::max(0.0, gap - interval_ * 1000.0);
    overshoots_.push_back(overshoot);
    return overshoot;
}

void BenchmarkRun::addStall(double overshoot, std::optional<ItemKind> kind)
{
    stalls_.emplace_back(overshoot, kind);
}

QString BenchmarkRun::worstStalls() const
{
    auto sorted = stalls_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList parts;
    for (size_t i = 0; i < std::min<size_t>(5, sorted.size()); ++i) {
        const QString kind = sorted[i].second ? ItemKinds::toText(*sorted[i].second) : QStringLiteral("unknown");
        parts << kind + QString::asprintf("=%.2fms", sorted[i].first);
    }
    return parts.join(QStringLiteral(", "));
}

// The last row is tested first, so a single row gives -1 even at index 0.
int BenchmarkRun::bounced(int direction, int index, int rows)
{
    if (index < rows - 1)
        return index == 0 ? 1 : direction;
    return -1;
}

std::optional<QString> morphLine(const std::vector<double>& frameTimes, bool expanded, std::optional<ItemKind> kind)
{
    if (frameTimes.size() <= 2)
        return std::nullopt;
    std::vector<double> intervals;
    double previous = frameTimes.front();
    // Times 0, 0.016 and 0.046 give intervals of 16 and 30 ms: 2 frames, one of them slow.
    for (size_t i = 1; i < frameTimes.size() && frameTimes[i] < frameTimes.front() + 0.4; ++i) {
        intervals.push_back((frameTimes[i] - previous) * 1000.0);
        previous = frameTimes[i];
    }
    const double worst = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
    const auto slow = std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 25; });
    return QString::asprintf("[morph] %s %s: %d frames, worst %.1fms, >25ms: %d", expanded ? "expand" : "collapse",
        qUtf8Printable(kind ? ItemKinds::toText(*kind) : QStringLiteral("?")), int(intervals.size()), worst, int(slow));
}
