// Built with -ffp-contract=off (see CMakeLists.txt), as the ranking that uses it.
#include "Store/PhraseHits.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Store/Varint.h"

void PhraseHits::setWeights(std::vector<double> weights)
{
    weights_ = std::move(weights);
    // Whole weights this small add up exactly in any order, so a column's hits can be multiplied out.
    wholeWeights_ = std::all_of(weights_.begin(), weights_.end(),
        [](double w) { return std::trunc(w) == w && std::fabs(w) <= double(1 << 20); });
}

int PhraseHits::readChecked(const Fts5ExtensionApi* api, Fts5Context* fts, double& freq, int* reach)
{
    int rc = SQLITE_OK;
    if (reading_ == Reading::unchecked && !readsTheSame(api, fts, rc))
        return rc;
    if (reading_ == Reading::bytes && fromBytes(api, fts, freq, reach, rc))
        return rc;
    return fromApi(api, fts, freq, reach);
}

int PhraseHits::fromApi(const Fts5ExtensionApi* api, Fts5Context* fts, double& freq, int* reach) const
{
    freq = 0.0;
    Fts5PhraseIter it;
    int column = 0, offset = 0;
    int rc = api->xPhraseFirst(fts, 0, &it, &column, &offset);
    for (; rc == SQLITE_OK && column >= 0; api->xPhraseNext(fts, &it, &column, &offset)) {
        if (column >= int(weights_.size()))
            return SQLITE_CORRUPT;
        freq += weights_[size_t(column)];
        reach[column] = std::max(reach[column], offset + 1);
    }
    return rc;
}

namespace {

// Whether all eight bytes are distances of one byte (2 to 127), and then their sum.
bool eightShortDistances(std::uint64_t bytes, unsigned& sum)
{
    constexpr std::uint64_t high = 0x8080808080808080ULL;
    if (((bytes | ~(bytes + 0x7e7e7e7e7e7e7e7eULL)) & high) != 0)
        return false; // one is 128 or more (its high bit), or below 2 (no carry into its high bit)
    constexpr std::uint64_t everyOther = 0x00ff00ff00ff00ffULL;
    const std::uint64_t pairs = (bytes & everyOther) + ((bytes >> 8) & everyOther);
    sum = unsigned((pairs * 0x0001000100010001ULL) >> 48);
    return true;
}

} // namespace

// The list as the iterator holds it after a column's number: varints of each offset's distance from
// the one before plus 2 (the first from 0), and a 1 before the next column's number. The columns come
// in order, so adding up each column's hits at its end is bm25's own sum.
bool PhraseHits::fromBytes(const Fts5ExtensionApi* api, Fts5Context* fts, double& freq, int* reach, int& rc)
{
    freq = 0.0;
    Fts5PhraseIter it;
    int column = 0;
    if ((rc = api->xPhraseFirstColumn(fts, 0, &it, &column)) != SQLITE_OK || column < 0)
        return true;
    const unsigned columns = unsigned(weights_.size());
    const unsigned char* p = it.a;
    const unsigned char* const end = it.b;
    for (;;) {
        if (unsigned(column) >= columns)
            return false;
        long long at = 0;
        int hits = 0;
        for (unsigned sum = 0; end - p >= 8; p += 8, hits += 8, at += (long long)(sum)-16) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, p, 8);
            if (!eightShortDistances(eight, sum))
                break;
        }
        while (p < end) {
            const unsigned value = *p;
            if (value - 2u < 0x7eu) { // nearly every distance fits one byte
                at += value - 2;
                ++hits;
                ++p;
            } else if (value == 1) {
                break;
            } else {
                std::uint64_t wide = 0;
                if (!(p = readVarint(p, end, wide)) || wide < 2 || wide > std::uint64_t(INT_MAX))
                    return false;
                at += (long long)(wide)-2;
                ++hits;
            }
        }
        if (hits == 0 || at >= INT_MAX)
            return false;
        const double weight = weights_[size_t(column)];
        if (wholeWeights_)
            freq += double(hits) * weight;
        else
            for (int n = 0; n < hits; ++n)
                freq += weight;
        reach[column] = std::max(reach[column], int(at) + 1);
        if (p >= end)
            return true;
        std::uint64_t next = 0;
        if (!(p = readVarint(p + 1, end, next)) || next > std::uint64_t(INT_MAX))
            return false;
        column = int(next);
    }
}

// Reads the first row of several hits both ways and settles on the bytes if they agree.
bool PhraseHits::readsTheSame(const Fts5ExtensionApi* api, Fts5Context* fts, int& rc)
{
    Fts5PhraseIter it;
    int column = 0, offset = 0;
    if ((rc = api->xPhraseFirst(fts, 0, &it, &column, &offset)) != SQLITE_OK)
        return false;
    if (it.a >= it.b)
        return true; // one hit or none: nothing to tell the readings apart
    const size_t columns = weights_.size();
    checkReach_.assign(2 * columns, 0);
    double viaApi = 0.0, viaBytes = 0.0;
    if ((rc = fromApi(api, fts, viaApi, &checkReach_[0])) != SQLITE_OK)
        return false;
    const bool read = fromBytes(api, fts, viaBytes, &checkReach_[columns], rc);
    if (rc != SQLITE_OK)
        return false;
    const bool same = read && viaBytes == viaApi
        && std::equal(checkReach_.begin(), checkReach_.begin() + std::ptrdiff_t(columns),
            checkReach_.begin() + std::ptrdiff_t(columns));
    reading_ = same ? Reading::bytes : Reading::api;
    return true;
}
