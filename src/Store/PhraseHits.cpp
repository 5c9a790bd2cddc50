// Built with -ffp-contract=off (see CMakeLists.txt), as the ranking that uses it.
#include "Store/PhraseHits.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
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
    // Called when the bytes are not known to read right, or did not read this row.
    int rc = SQLITE_OK;
    if (reading_ == Reading::unchecked) {
        if (!readsTheSame(api, fts, rc))
            return rc;
        if (reading_ == Reading::bytes && fromBytes(api, fts, freq, reach, rc))
            return rc;
    }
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

// Up to eight bytes from `p` (fewer before `end`), the first in the lowest bits, zeros after the last:
// two loads that may overlap, never a byte outside [p, end).
std::uint64_t loadUpToEight(const unsigned char* p, const unsigned char* end)
{
    const size_t available = size_t(end - p);
    std::uint64_t bytes = 0;
    if (available >= 8) {
        std::memcpy(&bytes, p, 8);
    } else if (available >= 4) {
        std::uint32_t low = 0, high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, end - 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        return low | (std::uint64_t(high) << (8 * (available - 4)));
    } else if (available > 0) {
        return p[0] | (std::uint64_t(p[available / 2]) << (8 * (available / 2)))
            | (std::uint64_t(p[available - 1]) << (8 * (available - 1)));
    }
    if constexpr (std::endian::native == std::endian::big)
        bytes = __builtin_bswap64(bytes);
    return bytes;
}

// The sum of the eight bytes.
unsigned byteSum(std::uint64_t bytes)
{
    constexpr std::uint64_t everyOther = 0x00ff00ff00ff00ffULL;
    const std::uint64_t pairs = (bytes & everyOther) + ((bytes >> 8) & everyOther);
    return unsigned((pairs * 0x0001000100010001ULL) >> 48);
}

} // namespace

// The list as the iterator holds it after a column's number: varints of each offset's distance from
// the one before plus 2 (the first from 0), and a 1 before the next column's number. The columns come
// in order, so adding up each column's hits at its end is bm25's own sum. Distances of one byte are
// taken eight at a time, as far as the first byte that is not one, without a branch a byte.
bool PhraseHits::fromBytes(const Fts5ExtensionApi* api, Fts5Context* fts, double& freq, int* reach, int& rc)
{
    freq = 0.0;
    Fts5PhraseIter it;
    int first = 0;
    if ((rc = api->xPhraseFirstColumn(fts, 0, &it, &first)) != SQLITE_OK || first < 0)
        return true;
    // Kept in locals, not in what the arguments point to, so that they stay in registers.
    const unsigned columns = unsigned(weights_.size());
    const double* const weights = weights_.data();
    const bool whole = wholeWeights_;
    const unsigned char* p = it.a;
    const unsigned char* const end = it.b;
    double total = 0.0;
    for (int column = first;;) {
        if (unsigned(column) >= columns)
            return false;
        long long at = 0;
        int hits = 0;
        for (;;) {
            const std::uint64_t bytes = loadUpToEight(p, end);
            // A high bit for each byte of 128 or more, or below 2 (no carry into it); the zeros past the
            // end are below 2.
            const std::uint64_t stops = (bytes | ~(bytes + 0x7e7e7e7e7e7e7e7eULL)) & 0x8080808080808080ULL;
            const unsigned run = stops ? unsigned(std::countr_zero(stops)) / 8 : 8;
            at += (long long)(byteSum(run == 8 ? bytes : bytes & ((std::uint64_t(1) << (8 * run)) - 1))) - 2 * run;
            hits += int(run);
            p += run;
            if (run == 8)
                continue;
            if (p >= end || *p == 1)
                break;
            std::uint64_t wide = 0; // a distance of several bytes
            if (*p < 0x80 || !(p = readVarint(p, end, wide)) || wide < 2 || wide > std::uint64_t(INT_MAX))
                return false;
            at += (long long)(wide)-2;
            ++hits;
        }
        if (hits == 0 || at >= INT_MAX)
            return false;
        const double weight = weights[column];
        if (whole)
            total += double(hits) * weight;
        else
            for (int n = 0; n < hits; ++n)
                total += weight;
        reach[column] = std::max(reach[column], int(at) + 1);
        if (p >= end) {
            freq = total;
            return true;
        }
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
