/*
 * Turns raw samples and byte counts into the report's text. block() is the usual way in: it has
 * summarize() sort a copy of the samples and fmt() choose the unit of each figure.
 */
#include "Diagnostics/LoadTestReport.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <numeric>

namespace LoadTestReport {

Summary summarize(const std::vector<double>& seconds)
{
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    Summary summary;
    summary.mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / double(n);
    summary.p50 = sorted[n / 2];
    // 200 samples give index 190 and 40 give 38; with 20 or fewer this is the last sample, so p95
    // equals the maximum.
    summary.p95 = sorted[std::min(n - 1, size_t(double(n) * 0.95))];
    summary.max = sorted.back();
    return summary;
}

QString fmt(double seconds)
{
    // The unit is chosen before rounding, so 0.999999 prints as "1000.00ms".
    if (seconds >= 1)
        return QString::asprintf("%.2fs", seconds);
    return QString::asprintf("%.2fms", seconds * 1000);
}

QStringList block(const QString& label, const std::vector<double>& seconds)
{
    const Summary s = summarize(seconds);
    return {label,
        QStringLiteral("  mean %1   p50 %2   p95 %3   max %4").arg(fmt(s.mean), fmt(s.p50), fmt(s.p95), fmt(s.max))};
}

QString megabytes(int64_t bytes)
{
    return QString::asprintf("%.1f MB", double(bytes) / 1048576.0);
}

QString diskSize(const QString& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    int64_t total = 0;
    // An iteration error ends the walk with the total so far; a missing folder gives "0.0 MB".
    for (fs::recursive_directory_iterator it(QFile::encodeName(folder).toStdString(), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError) && !it->is_symlink(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError)
                total += int64_t(size);
        }
    }
    return megabytes(total);
}

} // namespace LoadTestReport
