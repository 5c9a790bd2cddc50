/*
 * Builds a library through the store, then writes wrong bytes into its database file with the
 * database closed. SQL on a raw connection finds the page number and page size, and QFile writes
 * at the offset they give. Rows meant to stay in the write-ahead log are inserted on a raw
 * connection that does not checkpoint. Damage to a single cell instead walks the table's leaf
 * pages by SQLite's file format and changes only a few bytes, so the rest of the page still reads
 * as before.
 */
#include "Support/DamagedLibrary.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <sqlite3.h>
#include <stdexcept>

#include "Store/ClipStore.h"

namespace DamagedLibrary {

namespace {

ClipItem item(int n)
{
    ClipItem made;
    made.id = ClipItem::makeID();
    made.kind = ItemKind::text;
    // Numbers are seconds: item 0 is an hour old, item 10 is ten seconds younger, and item -1 is
    // older than whatever fill writes.
    made.createdAt = made.updatedAt = double(QDateTime::currentSecsSinceEpoch() - 3600 + n); // recent: kept by any retention
    made.text = text(n);
    return made;
}

// One integer answer of a statement on the raw connection.
int scalar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    // A failed statement or one without a row leaves -1, so a negative answer counts as failure
    // too; zero is a valid answer.
    if (value < 0)
        throw std::runtime_error(std::string("fixture query failed: ") + sql);
    return value;
}

} // namespace

QString text(int n)
{
    // The letter comes round again every 26 items: item 27 gets 400 times b, as item 1 does, and
    // only the number tells them apart.
    return QStringLiteral("item %1 ").arg(n) + QString(400, QChar(u'a' + n % 26));
}

Made make(const LibraryPaths& paths, int count, Page page, int inLog)
{
    fill(paths, count, inLog);
    Made made = damage(paths, page);
    made.items = count;
    return made;
}

void fill(const LibraryPaths& paths, int count, int inLog)
{
    {
        ClipStore store(paths);
        std::vector<ClipItem> items;
        for (int n = 0; n < count - inLog; ++n)
            items.push_back(item(n));
        store.insertAll(items);
    } // closing folds the log into the file
    const QByteArray file = QFile::encodeName(paths.databaseFile());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("fixture library not opened");
    // Closing the last connection would otherwise fold the log into the file and remove it, and
    // with it the point of inLog.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A commit that finds the log long enough would checkpoint it as well, so that is turned off
    // for this connection.
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0;", nullptr, nullptr, nullptr);
    // With count 10 and inLog 3 the store has written items 0 to 6, and this loop adds 7 to 9.
    // With inLog 0 it does nothing.
    for (int n = count - inLog; n < count; ++n) {
        const ClipItem later = item(n);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO items (id, kind, created_at, updated_at, text) VALUES (?1, 'text', ?2, ?2, ?3)", -1,
            &statement, nullptr);
        const QByteArray id = later.id.toUtf8(), body = later.text->toUtf8();
        sqlite3_bind_text(statement, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(statement, 2, later.createdAt);
        sqlite3_bind_text(statement, 3, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement) != SQLITE_DONE)
            throw std::runtime_error("fixture insert failed");
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

Place place(const LibraryPaths& paths, Page page)
{
    Place found;
    const QByteArray file = QFile::encodeName(paths.databaseFile());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("fixture library not opened");
    // Looking up a page must not fold in the log that fill left, which closing this connection
    // could do.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (page == Page::freeList) {
        // Whole pages only come free when whole runs of rows go; folded into the file, whose header
        // names the list's first page.
        const int half = scalar(db, "SELECT count(*) / 2 FROM items");
        // Counts on rowids that run from 1 in order of insertion: of 300 items, rows 1 to 150 go.
        sqlite3_exec(db, QStringLiteral("DELETE FROM items WHERE rowid <= %1;").arg(half).toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
        if (scalar(db, "PRAGMA freelist_count") == 0)
            throw std::runtime_error("fixture library has no free pages");
    }
    // The first leaf as the pages lie now (the log's newer pages included), or the root.
    int target = 0;
    // dbstat lists the pages of a table or index by number, so the leaf with the lowest number
    // need not hold the first rows.
    switch (page) {
    case Page::root: target = scalar(db, "SELECT rootpage FROM sqlite_master WHERE name = 'items'"); break;
    case Page::index: target = scalar(db, "SELECT pageno FROM dbstat WHERE name = 'idx_items_kind' ORDER BY pageno LIMIT 1"); break;
    case Page::leaf: target = scalar(db, "SELECT pageno FROM dbstat WHERE name = 'items' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1"); break;
    case Page::fullText:
        target = scalar(db, "SELECT pageno FROM dbstat WHERE name = 'items_fts_data' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1");
        break;
    case Page::fullTextWords:
        target = scalar(db, "SELECT max(pageno) FROM dbstat WHERE name = 'items_fts_data' AND pagetype = 'leaf'");
        break;
    case Page::header: target = 1; break;
    case Page::freeList: {
        QFile header(paths.databaseFile());
        if (!header.open(QIODevice::ReadOnly) || !header.seek(32))
            throw std::runtime_error("fixture library header not read");
        const QByteArray first = header.read(4);
        // The header stores the number big-endian: bytes 0, 0, 1, 44 make page 256 + 44 = 300.
        target = int(quint32(quint8(first[0])) << 24 | quint32(quint8(first[1])) << 16 | quint32(quint8(first[2])) << 8 | quint8(first[3]));
        break;
    }
    }
    found.page = target;
    // Only a leaf of the item table holds whole items, so for the other pages the count, and with
    // it Made::lost, is 0.
    found.cells = page != Page::leaf ? 0 : scalar(db, QStringLiteral("SELECT ncell FROM dbstat WHERE name = 'items' AND pageno = %1")
                                                     .arg(target).toUtf8().constData());
    found.pageSize = scalar(db, "PRAGMA page_size");
    sqlite3_close(db);
    return found;
}

Made damage(const LibraryPaths& paths, Page page)
{
    Made made;
    const Place at = place(paths, page);
    const int target = at.page;
    const int pageSize = at.pageSize;
    made.lost = at.cells;

    QFile database(paths.databaseFile());
    // Pages count from 1: with pages of 4096 bytes, page 3 begins at byte 8192.
    if (!database.open(QIODevice::ReadWrite) || !database.seek(qint64(target - 1) * pageSize))
        throw std::runtime_error("fixture library not damaged");
    QByteArray noise(page == Page::header ? 100 : pageSize, Qt::Uninitialized);
    // Seeded by the page number, so the same page gets the same noise at each run and a failing
    // test can be repeated.
    QRandomGenerator random(quint32(target) * 7919u);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    database.write(noise);
    database.close();
    QFile again(paths.databaseFile());
    again.open(QIODevice::ReadOnly);
    made.damaged = again.readAll();
    return made;
}

namespace {

// Reads an unsigned number of `size` bytes, the highest first: 0x01 0x2c gives 300.
quint64 bigEndian(const QByteArray& bytes, int at, int size)
{
    quint64 value = 0;
    for (int n = 0; n < size; ++n)
        value = value << 8 | quint8(bytes[at + n]);
    return value;
}

// Fills in from the last byte backwards, the counterpart of bigEndian; bits that do not fit in
// `size` bytes are dropped.
void putBigEndian(QByteArray& bytes, int at, quint64 value, int size)
{
    for (int n = size - 1; n >= 0; --n, value >>= 8)
        bytes[at + n] = char(value & 0xff);
}

// SQLite's variable-length integer at `at`; moves `at` past it.
quint64 varint(const QByteArray& bytes, int& at)
{
    // Each byte gives seven bits and its top bit says whether another follows; a ninth byte gives
    // all eight. 0x81 0x00 is 1 * 128 + 0 = 128.
    quint64 value = 0;
    for (int n = 0; n < 9; ++n) {
        const quint8 byte = quint8(bytes[at++]);
        if (n == 8)
            return value << 8 | byte;
        value = value << 7 | (byte & 0x7f);
        if (!(byte & 0x80))
            break;
    }
    return value;
}

} // namespace

QString makeWithDamagedCell(const LibraryPaths& paths, int count, Cell cell)
{
    ClipItem oldest = item(-1);
    // Too long for one page of 4096 bytes, so the cell ends in the number of an overflow page,
    // which is what Cell::overflowPage overwrites.
    oldest.text = QStringLiteral("oldest ") + QString(20000, QLatin1Char('o'));
    {
        ClipStore store(paths);
        store.insert(oldest);
    }
    fill(paths, count);
    const QByteArray file = QFile::encodeName(paths.databaseFile());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("fixture library not opened");
    const int pageSize = scalar(db, "PRAGMA page_size");
    const int rowid = scalar(db, QStringLiteral("SELECT rowid FROM items WHERE id = '%1'").arg(oldest.id).toUtf8().constData());
    std::vector<int> leaves;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'items' AND pagetype = 'leaf' ORDER BY pageno", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        leaves.push_back(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);

    QFile database(paths.databaseFile());
    if (!database.open(QIODevice::ReadWrite))
        throw std::runtime_error("fixture library not damaged");
    for (const int leaf : leaves) {
        database.seek(qint64(leaf - 1) * pageSize);
        QByteArray page = database.read(pageSize);
        // A leaf's header is 8 bytes with the cell count at byte 3; after it comes an array of
        // two-byte offsets, one for each cell.
        const int cells = int(bigEndian(page, 3, 2));
        for (int n = 0; n < cells; ++n) {
            int at = int(bigEndian(page, 8 + 2 * n, 2));
            // A cell begins with its payload size, then its rowid. Each call moves `at` on, so the
            // order matters; after both, `at` is where the payload begins.
            const quint64 payload = varint(page, at);
            if (varint(page, at) != quint64(rowid))
                continue;
            if (cell == Cell::pointerOffPage) {
                // Changes the offset in the array and leaves the cell alone: with pages of 4096
                // bytes it becomes 4112, 16 bytes past the end.
                putBigEndian(page, 8 + 2 * n, quint64(pageSize) + 16, 2);
            } else {
                // What a table leaf keeps of a payload too large for it (SQLite's file format).
                const qint64 usable = pageSize, most = usable - 35, least = (usable - 12) * 32 / 255 - 23;
                // With pages of 4096 bytes, most is 4061 and least 489. A payload of 20100 gives
                // 489 + 19611 % 4092 = 3732, which is within most, so 3732 bytes stay on the leaf.
                // Taking the whole page size as usable presumes that no bytes are reserved at its
                // end.
                const qint64 local = least + (qint64(payload) - least) % (usable - 4);
                const qint64 kept = qint64(payload) <= most ? qint64(payload) : local <= most ? local : least;
                // The overflow page's number follows the kept bytes directly; the one written is
                // far beyond the pages a fixture has.
                putBigEndian(page, at + int(kept), 0x7ffffff0, 4);
            }
            // The read moved the file position past the page, so it is set back before writing.
            database.seek(qint64(leaf - 1) * pageSize);
            database.write(page);
            return oldest.id;
        }
    }
    throw std::runtime_error("fixture item's cell not found");
}

ClipItem copy(ClipStore& store, const QString& text)
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.text = text;
    // Takes the time from the store's clock, not the system's, so the item fits in with what the
    // store itself stamps.
    item.createdAt = item.updatedAt = store.now();
    store.insert(item);
    return item;
}

} // namespace DamagedLibrary
