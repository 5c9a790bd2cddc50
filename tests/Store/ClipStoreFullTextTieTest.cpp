// Opening a library checks the tie between items and their full-text rows only where the two can have
// parted, and repairs every way they part.
#include "Store/ClipStoreFixture.h"

#include <functional>

namespace {

class ClipStoreFullTextTie : public ClipStoreFixture {
public:
    // Items in batches, as the load test and the demo seeder write them; each text holds its own word.
    void fill(int count)
    {
        std::vector<ClipItem> batch;
        for (int i = 0; i < count; ++i, ++written_) {
            batch.push_back(makeItem(QStringLiteral("word%1 %2").arg(written_).arg(QString(300, QLatin1Char('x'))),
                ItemKind::text, clock - written_));
            if (batch.size() == 500 || i + 1 == count)
                store->insertAll(std::exchange(batch, {}));
        }
    }

    // Another program on the same file: it knows the tables, not the store's rules.
    void otherProgram(const QString& script) { Database(paths.databaseFile()).execute(script); }
    void denyFullTextRowWrites() { denyFullTextWrites(); }

protected:
    int written_ = 0;
    qint64 pages() { return db().scalarInt("SELECT page_count AS value FROM pragma_page_count").value_or(0); }
    qint64 items() { return db().scalarInt("SELECT COUNT(*) AS count FROM items").value_or(-1); }
    qint64 tiedRows()
    {
        return db().scalarInt("SELECT COUNT(*) AS count FROM items_fts f JOIN items i ON i.rowid = f.rowid AND i.id = f.item_id")
            .value_or(-1);
    }
};

struct Parting {
    const char* how;
    std::function<void(ClipStoreFullTextTie&)> part;
};

void PrintTo(const Parting& parting, std::ostream* os) { *os << parting.how; }

class ClipStoreFullTextParting : public ClipStoreFullTextTie, public ::testing::WithParamInterface<Parting> {};

} // namespace

// Opening reads the schema and the newest rows, not the library: as many pages at 3,000 items as at 300.
TEST_F(ClipStoreFullTextTie, OpeningALibraryInStepReadsNoMoreAtTenTimesTheItems)
{
    fill(300);
    open();
    const int small = ClipStoreInternals::pagesReadSinceOpening(*store);
    const qint64 smallPages = pages();
    fill(2700);
    open();
    const int large = ClipStoreInternals::pagesReadSinceOpening(*store);
    EXPECT_LE(large, small + 4) << "pages read opening 300 items: " << small << ", 3,000 items: " << large;
    // The library grew by far more pages than that, which a check of every row would read.
    EXPECT_GT(pages(), smallPages + 200);
    EXPECT_EQ(tiedRows(), 3000);
}

// The record of a check is written once: later openings write nothing.
TEST_F(ClipStoreFullTextTie, ASecondOpeningWritesNothing)
{
    fill(10);
    open();
    Database watcher(paths.databaseFile(), Database::Access::readOnly);
    const SQLValue before = watcher.query("PRAGMA data_version").at(0).value("data_version");
    open();
    open();
    EXPECT_EQ(watcher.query("PRAGMA data_version").at(0).value("data_version"), before);
}

TEST_P(ClipStoreFullTextParting, IsRepairedAtTheNextOpening)
{
    fill(6);
    open();
    GetParam().part(*this);
    open();
    EXPECT_EQ(tiedRows(), items());
    EXPECT_EQ(fullTextRows(), items());
    for (const ClipItem& item : store->items())
        EXPECT_EQ(foundTexts(item.text->section(' ', 0, 0)), QStringList{*item.text}) << item.text->left(8).toStdString();
    EXPECT_TRUE(foundTexts("gone").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipStoreFullTextParting,
    ::testing::Values(
        Parting{"a batch whose full-text rows could not be written keeps its items without them",
            [](ClipStoreFullTextTie& t) {
                t.denyFullTextRowWrites();
                t.fill(2);
            }},
        Parting{"another program adds an item without its full-text row",
            [](ClipStoreFullTextTie& t) {
                t.otherProgram("INSERT INTO items (id, kind, created_at, updated_at, text) VALUES ('OTHER', 'text', 1, 1, 'added elsewhere');");
            }},
        Parting{"another program deletes the newest item and leaves its full-text row",
            [](ClipStoreFullTextTie& t) {
                t.otherProgram("UPDATE items_fts SET body = 'gone' WHERE rowid = (SELECT max(rowid) FROM items);"
                               "DELETE FROM items WHERE rowid = (SELECT max(rowid) FROM items);");
            }},
        Parting{"another program adds a full-text row of no item",
            [](ClipStoreFullTextTie& t) {
                t.otherProgram("INSERT INTO items_fts (item_id, title, body, ocr, url, app) VALUES ('NONE', 'x', 'gone', NULL, '', 'Text');");
            }},
        Parting{"another program changes the schema and deletes a full-text row and an item between others",
            [](ClipStoreFullTextTie& t) {
                t.otherProgram("CREATE TABLE notes (x); DROP TABLE notes;"
                               "DELETE FROM items_fts WHERE rowid = 2;"
                               "UPDATE items_fts SET body = 'gone' WHERE rowid = 4; DELETE FROM items WHERE rowid = 4;");
            }},
        Parting{"another program vacuums after the rows parted",
            [](ClipStoreFullTextTie& t) {
                t.otherProgram("DELETE FROM items_fts WHERE rowid = 3; VACUUM;");
            }}),
    [](const ::testing::TestParamInfo<Parting>& info) { return "case" + std::to_string(info.index); });
