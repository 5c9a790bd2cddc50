// The search's ranking against the plain statement it stands for: bm25 over every match, joined on the
// item id, sorted by rank and equal ranks newest first, on a generated library of varied items with
// repeated copies (equal ranks).
#include "Store/ClipStoreFixture.h"
#include "Store/FullTextRanking.h"

#include <QRandomGenerator>
#include <cmath>
#include <map>

namespace {

const char* const kVocabulary[] = {"the", "of", "and", "to", "in", "is", "you", "that", "it", "for", "on", "are",
    "with", "as", "time", "new", "project", "projects", "budget", "report", "reports", "quarterly", "meeting",
    "schedule", "server", "search", "system", "sample", "simple", "coffee", "code", "color", "common", "contract",
    "customer", "design", "deploy", "invoice", "password", "address", "phone", "email", "review", "release",
    "street", "story", "summer", "table", "theory", "thing", "thought", "three", "through", "travel", "window",
    "winter", "world", "year", "zebra", "question", "answer", "archive", "backup", "network"};

class Library {
public:
    explicit Library(quint32 seed) : random_(seed) {}

    QString word()
    {
        // Zipf-like: the first words are by far the most common; one in eight is a rare word.
        if (random_.bounded(8) == 0)
            return QStringLiteral("rare%1").arg(random_.bounded(400));
        const int n = int(std::size(kVocabulary));
        return QLatin1String(kVocabulary[int(std::pow(double(n), random_.generateDouble())) - 1]);
    }

    QString words(int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << word();
        return out.join(QLatin1Char(' '));
    }

    ClipItem item(int i, double createdAt, const std::vector<ClipItem>& earlier)
    {
        ClipItem item;
        item.id = ClipItem::makeID();
        item.createdAt = item.updatedAt = createdAt;
        item.source.appName = random_.bounded(2) ? QStringLiteral("Terminal") : QStringLiteral("Files");
        if (!earlier.empty() && random_.bounded(8) == 0) {
            // A repeated copy: the same text, so the same rank as the earlier one.
            item.text = earlier[size_t(random_.bounded(int(earlier.size())))].text;
        } else if (i % 7 == 0) {
            item.kind = ItemKind::link;
            item.text = "https://example.org/" + word() + "/" + word();
            item.title = words(random_.bounded(2, 6));
            item.source.domain = QStringLiteral("example.org");
        } else if (i % 11 == 0) {
            item.kind = ItemKind::screenshot;
            item.ocrText = words(random_.bounded(3, 30));
        } else {
            const int shape = random_.bounded(10);
            item.text = words(shape < 4 ? random_.bounded(1, 6) : shape < 8 ? random_.bounded(8, 40) : random_.bounded(60, 200));
        }
        item.isSaved = random_.bounded(10) == 0;
        return item;
    }

private:
    QRandomGenerator random_;
};

class ClipStoreRanking : public ClipStoreFixture {
protected:
    void SetUp() override
    {
        ClipStoreFixture::SetUp();
        Library library(11);
        std::vector<ClipItem> earlier;
        // Several transactions, so the index has several segments as a library in use does.
        for (int batch = 0; batch < 12; ++batch) {
            db().write([&] {
                for (int i = 0; i < 250; ++i) {
                    ClipItem item = library.item(batch * 250 + i, clock - 3000 + batch * 250 + i, earlier);
                    store->insert(item);
                    earlier.push_back(item);
                }
            });
        }
        deliveredEvents();
    }

    // The statement the search stands for, as it reads without any shortcut.
    QStringList plainIDs(const QString& query, const ClipStore::Filter& filter)
    {
        const QString sql = QStringLiteral("SELECT items.*, bm25(items_fts, 8.0, 4.0, 3.0, 2.0, 1.0) AS rank\n"
                                           "FROM items_fts JOIN items ON items.id = items_fts.item_id\n"
                                           "WHERE items_fts MATCH ?1%1 ORDER BY rank, items.rowid DESC LIMIT %2")
                                .arg(filter.savedOnly ? QStringLiteral(" AND items.is_saved = 1") : QString())
                                .arg(filter.limit);
        QStringList ids;
        for (const Row& row : db().query(sql, {ClipStore::ftsQuery(query)}))
            ids << row.value("id").textValue().value_or(QString());
        return ids;
    }

    // Sets the flag whenever a statement starts on the connection; none: no longer.
    static void cancelWhenAStatementStarts(Database& connection, std::atomic<bool>* flag)
    {
        connection.locked([&] {
            if (!flag) {
                sqlite3_trace_v2(connection.rawHandle(), 0, nullptr, nullptr);
                return;
            }
            sqlite3_trace_v2(connection.rawHandle(), SQLITE_TRACE_STMT,
                [](unsigned, void* cancelled, void*, void*) {
                    static_cast<std::atomic<bool>*>(cancelled)->store(true);
                    return 0;
                },
                flag);
        });
    }

    QStringList searchIDs(const QString& query, const ClipStore::Filter& filter)
    {
        QStringList ids;
        for (const ClipItem& item : store->search(query, filter))
            ids << item.id;
        return ids;
    }
};

} // namespace

TEST_F(ClipStoreRanking, SearchReturnsThePlainStatementsItemsInItsOrder)
{
    const struct {
        QString query;
        bool savedOnly;
        qint64 limit;
    } cases[] = {
        {"s", false, 200}, {"t", false, 200}, {"co", false, 200}, {"th", false, 200}, {"the", false, 200},
        {"time", false, 200}, {"rare17", false, 200}, {"rare1", false, 200}, {"zebra", false, 200},
        {"the new project", false, 200}, {"proj", false, 200}, {"quar", false, 200}, {"repo budg", false, 200},
        {"example", false, 200}, {"Terminal", false, 200}, {"nowhere", false, 200}, {"s", false, 20},
        {"the", false, 1}, {"s", false, -1}, {"th co", false, -1}, {"s t", false, 200}, {"th co", false, 200}, {"t rare", false, 200}, {"s", true, 200},
        {"s t", true, 200}, {"the", true, 200}, {"time", true, 20}, {"nowhere", true, 200},
    };
    int sizable = 0;
    for (const auto& c : cases) {
        ClipStore::Filter filter;
        filter.savedOnly = c.savedOnly;
        filter.limit = c.limit;
        const QStringList expected = plainIDs(c.query, filter);
        EXPECT_EQ(searchIDs(c.query, filter), expected) << c.query.toStdString() << (c.savedOnly ? " (pinned)" : "");
        sizable += expected.size() == c.limit ? 1 : 0;
    }
    EXPECT_GE(sizable, 8); // most queries match more rows than they keep: the skipping is exercised
}

// Asked for more rows than match, the ranking answers every matching row with its exact value.
TEST_F(ClipStoreRanking, TheRankingFunctionGivesBm25sValueToTheLastBit)
{
    for (const QString query : {"s", "the new", "time", "rare3", "example", "s t"}) {
        const QString match = ClipStore::ftsQuery(query);
        std::map<qint64, double> plain;
        for (const Row& row : db().query(
                 "SELECT rowid AS r, bm25(items_fts, 8.0, 4.0, 3.0, 2.0, 1.0) AS plain FROM items_fts WHERE items_fts MATCH ?1",
                 {match}))
            plain[row.value("r").intValue().value_or(0)] = row.value("plain").doubleValue().value_or(0);
        ASSERT_FALSE(plain.empty()) << query.toStdString();
        const auto answer = db().query("SELECT best_rows(items_fts, 1000000, NULL, NULL, 8.0, 4.0, 3.0, 2.0, 1.0) AS own "
                                            "FROM items_fts WHERE items_fts MATCH ?1 LIMIT 1",
            {match});
        ASSERT_EQ(answer.size(), 1u);
        const auto ranked = FullTextRanking::rows(answer[0].value("own").blobValue().value_or(QByteArray()));
        ASSERT_EQ(ranked.size(), plain.size()) << query.toStdString();
        for (const FullTextRanking::Ranked& row : ranked)
            ASSERT_EQ(row.score, plain.at(row.rowid)) << query.toStdString();
    }
}

TEST_F(ClipStoreRanking, ACancelledSearchStopsInTheMiddleOfItsStatement)
{
    ClipStore::Filter filter;
    filter.limit = 200;
    ASSERT_EQ(store->search("s", filter).size(), 200u);
    // Cancelled as soon as a statement starts: it must stop where it is, not run to its end.
    std::atomic<bool> cancelled{false};
    Database& reader = searchDB();
    cancelWhenAStatementStarts(reader, &cancelled);
    EXPECT_TRUE(store->search("s", filter, &cancelled).empty());
    EXPECT_TRUE(cancelled.load());
    // The ranking itself, all of which runs inside one call of its function, stops as it walks the matches.
    cancelled = false;
    QString error;
    try {
        reader.read([&] {
            reader.query("SELECT best_rows(items_fts, 200, NULL, NULL) FROM items_fts WHERE items_fts MATCH ?1 LIMIT 1",
                {ClipStore::ftsQuery("s")});
        }, &cancelled);
    } catch (const SQLiteError& e) {
        error = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(error.contains("interrupted")) << error.toStdString();
    cancelWhenAStatementStarts(reader, nullptr);
    cancelled = false;
    EXPECT_EQ(store->search("s", filter, &cancelled).size(), 200u);
}
