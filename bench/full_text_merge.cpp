// What a deletion costs in the background: full_text_merge LIBRARY [ITEMS]. Deletes ITEMS items (1 unless
// given) from the middle of the library's history, as the panel does, then waits for the merge of the
// full-text index that follows (FullTextMerge.cpp) and prints how long it ran in all, its steps,
// the longest and the median step, and the index's size before and after. Each step holds the
// library's connection, so a capture or the panel's read waits for one step at most. Run it on a copy:
// it deletes.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <vector>

#include "Store/ClipStore.h"
#include "Support/ClipStoreInternals.h"

namespace {

struct Steps {
    std::mutex lock;
    std::vector<double> milliseconds;
};

qint64 indexBytes(Database& db)
{
    return db.scalarInt(QStringLiteral("SELECT SUM(LENGTH(block)) AS value FROM items_fts_data")).value_or(-1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: full_text_merge LIBRARY [ITEMS]\n");
        return 2;
    }
    const int count = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
    ClipStore store(LibraryPaths{QString::fromLocal8Bit(argv[1])});
    Database& db = ClipStoreInternals::database(store);
    const qint64 items = store.count();
    ClipStore::Filter middle;
    middle.offset = items / 2;
    middle.limit = count;
    QStringList ids;
    for (const ClipItem& item : store.items(middle))
        ids << item.id;
    const qint64 before = indexBytes(db);

    Steps steps;
    db.locked([&] {
        sqlite3_trace_v2(db.rawHandle(), SQLITE_TRACE_PROFILE,
            [](unsigned, void* context, void* statement, void* nanoseconds) {
                const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
                if (sql && std::strstr(sql, "'merge'")) {
                    auto* s = static_cast<Steps*>(context);
                    std::lock_guard guard(s->lock);
                    s->milliseconds.push_back(double(*static_cast<sqlite3_int64*>(nanoseconds)) / 1e6);
                }
                return 0;
            },
            &steps);
    });
    const auto start = std::chrono::steady_clock::now();
    store.deleteItems(ids);
    const double deletion = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ClipStoreInternals::awaitFullTextMerge(store);
    const double merged = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    db.locked([&] { sqlite3_trace_v2(db.rawHandle(), 0, nullptr, nullptr); });

    std::vector<double> each = steps.milliseconds;
    std::sort(each.begin(), each.end());
    std::printf("items %lld, deleted %d: deletion %.1f ms; merge done %.0f ms after it began, %zu steps, "
                "longest %.1f ms, median %.1f ms; index %.1f MB before, %.1f MB after\n",
        static_cast<long long>(items), int(ids.size()), deletion, merged - deletion, each.size(),
        each.empty() ? 0.0 : each.back(), each.empty() ? 0.0 : each[each.size() / 2], double(before) / 1e6,
        double(indexBytes(db)) / 1e6);
    return 0;
}
