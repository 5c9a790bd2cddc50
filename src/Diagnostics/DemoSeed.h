#pragma once

#include <QTextStream>
#include <string>
#include <vector>

#include "Capture/CaptureRequest.h"

class LaunchOptions;

class ClipStore;
class Settings;

// `--seed-demo`: ten varied sample clippings (quotes, links, a colour, code, a screenshot) spread over the
// last few days, captured and enriched like real copies, so the panel can be shown and tried out.
namespace DemoSeed {

// The samples in order, aged from `startTime` (seconds since 1970).
std::vector<CaptureRequest> samples(double startTime);

// Captures the samples into the store, prints how many were really stored (and how many the capture
// gate refused or folded into duplicates), then lets enrichment run for `enrichSeconds`. Answers 0.
int seed(ClipStore& store, Settings& settings, QTextStream& out, double enrichSeconds = 6);

// The mode: scratch settings, the library after "--library" or else a kept scratch library.
int run(const LaunchOptions& options, QTextStream& out);

} // namespace DemoSeed
