/*
 * Measures how long an item takes from mark() to the matching probe(), and writes diagnostic lines
 * to standard error. One mark is pending at a time: a newer one replaces it, and a matching probe
 * turns it into a single latency sample.
 */
#include "Diagnostics/PreviewDiagnostics.h"

#include <QElapsedTimer>
#include <QStringEncoder>
#include <unistd.h>

#include "Util/ProcessArguments.h"

namespace PreviewDiagnostics {

namespace {

std::optional<bool>& enabledOverride()
{
    static std::optional<bool> value;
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

// The arguments are looked up once, on the first call; an override set for testing wins over them
// either way.
bool enabled()
{
    static const bool fromArguments =
        ProcessArguments::contains("--preview-benchmark") || ProcessArguments::contains("--debug-performance");
    return enabledOverride().value_or(fromArguments);
}

void setEnabledForTesting(bool on)
{
    enabledOverride() = on;
}

// Seconds since the first call, on a clock of its own, so only differences mean anything.
double mediaTime()
{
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
    if (!enabled() || !pending() || pending()->itemID != itemID)
        return;
    // Kept in milliseconds: a mark at 0.250 probed at 0.262 adds 12.
    renderLatencies().push_back((mediaTime() - pending()->start) * 1000.0);
    pending().reset();
}

} // namespace PreviewDiagnostics
