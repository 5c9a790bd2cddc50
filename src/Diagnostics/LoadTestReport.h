#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Figures of the load test's report: durations, sample blocks, sizes on disk and memory.
namespace LoadTestReport {

struct Summary {
    double mean = 0;
    double p50 = 0;
    double p95 = 0;
    double max = 0;
};

// p50 is the sorted sample at n / 2 (the upper middle for an even n), p95 the one at min(n - 1, ⌊0.95 n⌋).
// Needs at least one sample.
Summary summarize(const std::vector<double>& seconds);

// "1.00s" from one second up, else milliseconds: "500.00ms".
QString fmt(double seconds);

// The two lines of a block: the label, then "  mean …   p50 …   p95 …   max …".
QStringList block(const QString& label, const std::vector<double>& seconds);

// A byte count as "%.1f MB" (mebibytes); negative counts keep their sign.
QString megabytes(int64_t bytes);

// The sizes of the regular files under `folder`, symbolic links not followed, as megabytes().
QString diskSize(const QString& folder);

} // namespace LoadTestReport
