#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "Model/ClipItem.h"
#include "Store/LibraryPaths.h"

class ClipStore;

// A library of text items with one page of its item table overwritten by random bytes, made the way a
// failing disk or a stray write leaves one.
namespace DamagedLibrary {

// The first leaf page of the item table, its root, the first page of an index of it, the first leaf of
// the full-text index, or the first page of the list of free pages (the items of the first half of the
// library are deleted to make some); or the file's header (its first 100 bytes) alone.
// `fullTextWords`: the last leaf of the full-text index, which holds words only, never read opening.
enum class Page { leaf, root, index, fullText, freeList, header, fullTextWords };

struct Made {
    int items = 0;       // item rows written
    int lost = 0;        // of them, those that lay on the damaged page
    QByteArray damaged;  // the database file's bytes after the damage
};

// Writes `count` items whose texts are "item <n> …" (long enough to fill several pages), then damages
// the page. The last `inLog` items are
// left in the write-ahead log, never folded into the file.
Made make(const LibraryPaths& paths, int count, Page page, int inLog = 0);

// Where the page lies in the file (its number from 1, the file's page size) and, for a leaf, how many
// items it holds. For the free list, first makes it (as `damage` does).
struct Place {
    int page = 0;
    int pageSize = 0;
    int cells = 0;
};
Place place(const LibraryPaths& paths, Page page);

// The two steps of `make`. `damage` leaves `items` 0.
void fill(const LibraryPaths& paths, int count, int inLog = 0);
Made damage(const LibraryPaths& paths, Page page);

// Damage that leaves every page's header sound, in the cell of the oldest item, whose text runs on to
// an overflow page: the page number of its overflow page points past the file's end, or the pointer to
// the cell points past the page's end. Nothing reads it but that item's text, or a check of the page.
enum class Cell { overflowPage, pointerOffPage };
// Writes that item, then `count` items as `fill` does, then damages the cell; answers the item's id.
QString makeWithDamagedCell(const LibraryPaths& paths, int count, Cell cell);

// The texts an item of the fixture has, by number.
QString text(int n);

// A text copied into the library now, as a capture stores it, while it is being repaired or after.
ClipItem copy(ClipStore& store, const QString& text);

} // namespace DamagedLibrary
