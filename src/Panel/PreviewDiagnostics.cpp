/*
 * Measures the time from a selection to its first render and writes diagnostic lines. mark()
 * stores the item and a start time in pending(); probe() turns the matching mark into a latency,
 * and summary() condenses a list of them. The shared state lives in function-local statics,
 * created on first use.
 */
#include "Panel/PreviewDiagnostics.h"

#include <QElapsedTimer>
#include <algorithm>
#include <numeric>
#include <QStringEncoder>
#include <unistd.h>

namespace PreviewDiagnostics {

namespace {

bool& enabledFlag()
{
    static bool value = false;
    return value;
}

} // namespace

void write(const QString& line)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes = encoder.encode(line);
    if (encoder.hasError())
        return;
    bytes.append('\n');
    // One write, so lines from several threads never interleave.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, bytes.constData(), size_t(bytes.size()));
}

bool enabled()
{
    return enabledFlag();
}

void setEnabled(bool on)
{
    enabledFlag() = on;
}

double mediaTime()
{
    // Started by the first call, so only differences between two readings mean anything.
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

std::optional<Mark>& pending()
{
    static std::optional<Mark> value;
    return value;
}

void mark(const QString& itemID)
{
    // Replaces an unanswered mark, so after quick moves only the latest item is measured.
    if (enabled())
        pending() = Mark{itemID, mediaTime()};
}

std::vector<double>& renderLatencies()
{
    static std::vector<double> values;
    return values;
}

void probe(const QString& itemID)
{
    // A probe for another item leaves the mark in place, still waiting for its own.
    if (!enabled() || !pending() || pending()->itemID != itemID)
        return;
    // Trimming happens before the append: at 10000 entries the oldest one goes, and the new one
    // restores 10000.
    std::vector<double>& latencies = renderLatencies();
    // A long session under measurement keeps a bounded window of the newest figures.
    if (latencies.size() >= latencyLimit)
        latencies.erase(latencies.begin(), latencies.begin() + qsizetype(latencies.size() - latencyLimit + 1));
    latencies.push_back((mediaTime() - pending()->start) * 1000.0);
    // Later updates of the same card then add no further sample.
    pending().reset();
}

QString summary(const std::vector<double>& milliseconds)
{
    if (milliseconds.empty())
        return QStringLiteral("no samples");
    // Sorts a copy, because the caller's list may be in order of age, which probe() relies on when
    // it trims from the front.
    std::vector<double> sorted = milliseconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / double(n);
    // For 20 samples, 19 × 0.95 = 18.05 selects index 18, the second largest.
    const double p95 = sorted[std::min(n - 1, size_t(double(n - 1) * 0.95))];
    return QString::asprintf("n=%d mean=%.2fms p95=%.2fms max=%.2fms", int(n), mean, p95, sorted.back());
}

} // namespace PreviewDiagnostics
