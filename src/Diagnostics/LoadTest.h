#pragma once

#include <QString>
#include <QTextStream>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class LaunchOptions;

class ClipStore;
class Settings;

// `--load-test [N]`: fills a library with N synthetic clippings (20,000 by default), optionally captures
// real image files as screenshots, then times storing, the browse list, ten searches, typing and
// loading the largest item against that full library, with the memory they take.
namespace LoadTest {

inline constexpr int64_t defaultCount = 20000;
inline constexpr int64_t batchSize = 500;

// A whole signed decimal number (an optional "+" or "-", nothing else) after the first `flag`.
std::optional<int64_t> parsedNumber(const std::optional<std::string>& text);
// The number after "--load-test".
std::optional<int64_t> parsedCount(const LaunchOptions& options);

struct SeedOutcome {
    int64_t written = 0;
    std::optional<QString> error; // the failure that ended seeding; committed batches stay
};
// Writes items 0 … count - 1, newest first and spread over 90 days, 500 per transaction, letting the
// event loop deliver change events between batches.
SeedOutcome seed(int64_t count, ClipStore& store);

// Captures the image files of the folder after "--screenshots" as pinned screenshots, with their
// thumbnails and text recognition; answers how many were stored (0 without the switch).
int64_t seedScreenshots(const LaunchOptions& options, ClipStore& store, Settings& settings);

// The run over an open store: prints the report and answers the exit status.
int report(const LaunchOptions& options, ClipStore& store, Settings& settings, QTextStream& out);

// The mode: scratch settings, the library after "--library" or else a kept scratch library, the report.
int run(const LaunchOptions& options, QTextStream& out);

} // namespace LoadTest
