#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "Model/ClipItem.h"
#include "Model/SourceContext.h"

// The synthetic library of the load test: the same kinds, texts, titles and sizes for an index on every
// run, so two runs of the same size measure the same work. Only ids and updatedAt differ.
namespace LoadTestCorpus {

const std::array<QString, 26>& words();
const std::array<SourceContext, 4>& apps();
const std::array<QString, 4>& domains();
// The ten queries of the search step, in order.
const QStringList& queries();

// `count` words of a 64-bit linear congruential generator seeded with `seed`, joined by single spaces.
QString sentence(uint64_t seed, int count);
// Five lines of a synthetic function, without a final line feed.
QString codeBlock(int64_t seed);
// The synthetic item of a non-negative index, created at `createdAt`.
ClipItem item(int64_t index, double createdAt);

} // namespace LoadTestCorpus
