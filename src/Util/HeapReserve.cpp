#include "Util/HeapReserve.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A database page and the header SQLite's page cache keeps beside it: the size the search's
// allocations come in most.
constexpr std::size_t kPiece = 4096 + 256;

} // namespace

HeapReserve::~HeapReserve()
{
    std::free(kept_);
}

void HeapReserve::grow(std::size_t bytes)
{
    std::vector<void*> pieces;
    pieces.reserve(bytes / kPiece + 1);
    for (std::size_t claimed = 0; claimed < bytes; claimed += kPiece) {
        void* piece = std::malloc(kPiece);
        if (!piece)
            break;
        std::memset(piece, 0, kPiece);
        pieces.push_back(piece);
    }
    if (pieces.empty())
        return;
    // The last piece lies above the others and holds them below the top of the heap.
    std::free(kept_);
    kept_ = pieces.back();
    pieces.pop_back();
    for (void* piece : pieces)
        std::free(piece);
}
