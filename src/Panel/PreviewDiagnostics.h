#pragma once

#include <QString>
#include <optional>
#include <vector>

// Bookkeeping of the preview-latency probe and the diagnostics' one-line writer. Everything but `write`
// and `mediaTime` belongs to the main thread.
namespace PreviewDiagnostics {

struct Mark {
    QString itemID;
    double start = 0; // media-clock seconds
};

// Appends a line break and writes the UTF-8 text to standard error in one write; text that cannot be
// encoded (a lone surrogate) is dropped.
void write(const QString& line);

// Off until the launch turns it on (for "--preview-benchmark" or "--debug-performance"); tests of the
// stamping rules turn it on and off themselves.
bool enabled();
void setEnabled(bool on);

// Seconds of a monotonic process-wide clock.
double mediaTime();

// The selection or preview opening whose first render is awaited.
std::optional<Mark>& pending();
// Stamps `pending` with the item and the current media time, only while enabled.
void mark(const QString& itemID);

// Render latencies in milliseconds, appended by `probe`; only the newest `latencyLimit` are kept.
inline constexpr size_t latencyLimit = 10000;
std::vector<double>& renderLatencies();

// "n=3 mean=2.00ms p95=2.00ms max=3.00ms" for a list of milliseconds, with p95 the sorted value at
// min(n - 1, ⌊(n - 1) × 0.95⌋); "no samples" for an empty list.
QString summary(const std::vector<double>& milliseconds);

// The probe's one check, made when a preview card for `itemID` is created or updated: when enabled and
// `pending` names this item, records the latency and clears the mark. Never fails.
void probe(const QString& itemID);

} // namespace PreviewDiagnostics
