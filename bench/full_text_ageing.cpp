// A library that ages: full_text_ageing FOLDER [ITEMS [DELETIONS [APART_MS [PAUSE_MS]]]]. Makes a library
// of ITEMS items (20,000 unless given) in FOLDER when it has none, then deletes DELETIONS of them (5,000
// unless given) one at a time, APART_MS milliseconds apart (none unless given), each holding a word of
// its own, two copies arriving after each deletion between the steps of the merge it started. PAUSE_MS
// sets how long after a deletion its merge begins (the store's own pause unless given; 0 begins it at
// once, as builds before the pause did). Prints the full-text index's levels and the pages the
// library's connection wrote along the way, then checks the file (SQLite's integrity check, FTS5's own),
// that every copy is kept and that no deleted word is left in the file or its log.
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

#include "Store/ClipStore.h"
#include "Support/ClipStoreInternals.h"

namespace {

QString secretWord(int n) { return QStringLiteral("Qzsecret%1x").arg(n, 5, 10, QLatin1Char('0')); }

ClipItem makeItem(const QString& text, double at)
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = ItemKind::text;
    item.createdAt = item.updatedAt = at;
    item.text = text;
    return item;
}

// Pages the connection wrote to the log since it opened.
qint64 pagesWritten(Database& db)
{
    return db.locked([&] {
        int current = 0, highest = 0;
        sqlite3_db_status(db.rawHandle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 0);
        return qint64(current);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 6) {
        std::fprintf(stderr, "usage: full_text_ageing FOLDER [ITEMS [DELETIONS [APART_MS [PAUSE_MS]]]]\n");
        return 2;
    }
    const int items = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;
    const int deletions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5000;
    const int apart = argc > 4 ? std::max(0, std::atoi(argv[4])) : 0;
    const LibraryPaths paths{QString::fromLocal8Bit(argv[1])};
    auto store = std::make_unique<ClipStore>(paths);
    if (argc > 5)
        ClipStoreInternals::setFullTextMergePause(*store, std::chrono::milliseconds(std::max(0, std::atoi(argv[5]))));
    Database& db = ClipStoreInternals::database(*store);
    const double now = store->now();
    const char* const words[] = {"project", "meeting", "invoice", "draft", "review", "budget", "travel", "notes"};
    // The items to delete, each with a word of its own, spread over the history.
    QStringList doomed;
    if (store->count() == 0) {
        for (int start = 0; start < items; start += 200) {
            std::vector<ClipItem> batch;
            for (int i = start; i < std::min(items, start + 200); ++i) {
                QString text = QStringLiteral("note %1 about the %2 and the %3").arg(i).arg(words[i % 8]).arg(words[(i / 8) % 8]);
                if (int(doomed.size()) < deletions && i % std::max(1, items / deletions) == 0)
                    text += QLatin1Char(' ') + secretWord(int(doomed.size()));
                batch.push_back(makeItem(text, now - items + i));
                if (text.contains(QLatin1String("Qzsecret")))
                    doomed << batch.back().id;
            }
            store->insertAll(batch);
        }
    } else {
        ClipStore::Filter all;
        all.limit = deletions;
        for (const ClipItem& item : store->items(all))
            doomed << item.id;
    }
    ClipStoreInternals::awaitFullTextMerge(*store);
    const qint64 itemsBefore = store->count();
    std::printf("items %lld, levels %d before the deletions\n", static_cast<long long>(itemsBefore),
        ClipStoreInternals::fullTextLevels(*store));

    const qint64 pageSize = db.scalarInt(QStringLiteral("PRAGMA page_size")).value_or(4096);
    const qint64 pagesBefore = pagesWritten(db);
    int copies = 0, most = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int d = 0; d < int(doomed.size()); ++d) {
        if (apart > 0 && d > 0)
            QThread::msleep(apart);
        store->deleteItems({doomed[d]});
        for (int c = 0; c < 2; ++c, ++copies)
            store->insert(makeItem(QStringLiteral("copy %1 arriving meanwhile").arg(copies), now + copies));
        most = std::max(most, ClipStoreInternals::fullTextLevels(*store));
        if (d + 1 == 1000 || d + 1 == int(doomed.size())) {
            ClipStoreInternals::awaitFullTextMerge(*store);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("after %d deletions: levels %d (most seen %d), %.1f s, %.0f KB written a deletion (copies included)\n",
                d + 1, ClipStoreInternals::fullTextLevels(*store), most, seconds,
                double(pagesWritten(db) - pagesBefore) * double(pageSize) / 1024.0 / double(d + 1));
        }
    }
    ClipStoreInternals::awaitFullTextMerge(*store);
    const auto check = db.query(QStringLiteral("PRAGMA integrity_check;"));
    const QString integrity = check.empty() ? QStringLiteral("none") : check.front().value(QStringLiteral("integrity_check")).textValue().value_or(QString());
    QString own = QStringLiteral("ok");
    try {
        db.execute(QStringLiteral("INSERT INTO items_fts(items_fts) VALUES('integrity-check');"));
    } catch (const SQLiteError& e) {
        own = QString::fromUtf8(e.what());
    }
    const qint64 expected = itemsBefore - qint64(doomed.size()) + copies;
    const qint64 count = store->count();
    store.reset(); // the log is folded into the file
    QByteArray bytes;
    for (const char* suffix : {"", "-wal"}) {
        QFile file(paths.databaseFile() + QLatin1String(suffix));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll().toLower();
    }
    int left = 0;
    for (int d = 0; d < int(doomed.size()); ++d)
        left += bytes.contains(secretWord(d).toLower().toUtf8());
    std::printf("integrity_check %s; FTS5 integrity-check %s; items %lld of %lld expected; deleted words left %d\n",
        qUtf8Printable(integrity), qUtf8Printable(own), static_cast<long long>(count), static_cast<long long>(expected), left);
    return integrity == QLatin1String("ok") && own == QLatin1String("ok") && count == expected && left == 0 ? 0 : 1;
}
