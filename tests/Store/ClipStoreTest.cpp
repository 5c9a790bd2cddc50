/*
 * These tests drive the clip store against a real SQLite library and check what it stores, finds
 * and announces. A typical test writes through the store, then reads the result back by item, by
 * full-text search or by raw SQL on the same database. Changes are queued, so deliveredEvents()
 * has to run before they can be seen. It also drains them, and a test that calls it right after
 * its setup does so to leave the later check with just the events of the write under test. Time
 * comes from the fixture's clock, which a test moves forward to tell a new stamp from an old one.
 */
#include "Store/ClipStoreFixture.h"

#include <QFileInfo>
#include <QThread>

namespace {

// SQLite's own entries, such as the automatic indexes behind primary keys, are left out. Names
// come back in byte order, so an expected list must be sorted that way: "collection_items" stands
// before "collections" because '_' sorts below 's'.
QStringList schemaObjects(Database& db, const char* type)
{
    QStringList names;
    for (const Row& row : db.query("SELECT name FROM sqlite_master WHERE type=?1 AND name NOT LIKE 'sqlite_%' ORDER BY name", {type}))
        names << *row.value("name").textValue();
    return names;
}

// Gives the stored columns values that differ from one another, so that a dropped or swapped
// column shows up in a comparison. The id is new on each call: two calls give unequal items.
ClipItem fullItem()
{
    ClipItem item;
    item.id = ClipItem::makeID();
    item.kind = ItemKind::link;
    // A double of this size has steps of about 0.00000024, so the last digits are rounded here,
    // once. The store must return that same double, as the comparison is exact.
    item.createdAt = 1734300000.123456789;
    item.updatedAt = 1734300001.5;
    item.lastAccessedAt = 1734300002.25;
    item.title = "Dynamic Island";
    item.text = "https://example.com/a?b=c";
    item.ocrText = "recognised";
    item.source = {"Firefox", "org.mozilla.firefox", "https://example.com/", "example.com", "Example"};
    item.blobPath = "Blobs/ab/x.png";
    item.thumbnailPath = "Thumbnails/cd/y.jpg";
    item.fileName = "a file.txt";
    item.uti = "public.url";
    // Too large for 32 bits, so a size narrowed to int on its way in or out would come back
    // different.
    item.byteSize = 1234567890123;
    item.isSaved = true;
    item.contentHash = QString(64, 'f');
    item.enrichment = EnrichmentState({EnrichmentState::thumbnail, EnrichmentState::linkMetadata});
    item.enrichment.rawValue |= 64; // unknown bits are kept
    // The quote, the backslash and the newline must be escaped in the JSON column and restored on
    // reading.
    item.metadata = {{"language", "swift"}, {"service", "github"}, {"quote", "a\"b\\c\n"}};
    return item;
}

} // namespace

using ClipStoreOpening = ClipStoreFixture;
using ClipStoreRows = ClipStoreFixture;
using ClipStoreWrites = ClipStoreFixture;

TEST_F(ClipStoreOpening, AnEmptyFolderGetsTheCurrentSchema)
{
    EXPECT_TRUE(QFileInfo(paths.blobsDir()).isDir());
    EXPECT_TRUE(QFileInfo(paths.thumbnailsDir()).isDir());
    EXPECT_TRUE(QFileInfo(paths.databaseFile()).isFile());
    EXPECT_EQ(db().userVersion(), 3);
    // The items_fts_ tables are created by SQLite's FTS5 for the items_fts virtual table, so they
    // appear here without a statement of their own in the schema.
    EXPECT_EQ(schemaObjects(db(), "table"),
        QStringList({"collection_items", "collections", "favicons", "items", "items_fts", "items_fts_config",
            "items_fts_content", "items_fts_data", "items_fts_docsize", "items_fts_idx", "library_state"}));
    EXPECT_EQ(schemaObjects(db(), "index"),
        QStringList({"idx_favicons_path", "idx_items_blob_path", "idx_items_created", "idx_items_favicon_path",
            "idx_items_hash", "idx_items_kind", "idx_items_saved", "idx_items_thumb_path"}));
}

// While the library is open its newest pages sit in the write-ahead log; the size counted only the main
// file and showed a few kilobytes for megabytes of history.
TEST_F(ClipStoreOpening, TheSizeCountsTheWriteAheadLog)
{
    // About 800,000 characters, enough to fill many pages. The letters repeat after 26 texts (0
    // and 26 both use 'a'), and the number at the end keeps the texts distinct.
    for (int i = 0; i < 40; ++i)
        inserted(QString(20000, QChar('a' + i % 26)) + QString::number(i));
    // A checkpoint may be moving pages from the log to the main file meanwhile: the files are read
    // before and after the size, until both readings agree.
    const auto files = [&] {
        // A QFileInfo caches what it has read, so new ones are made on each call. A missing log
        // counts as 0 bytes.
        return std::pair{QFileInfo(paths.databaseFile()).size(), QFileInfo(paths.databaseFile() + "-wal").size()};
    };
    std::pair<qint64, qint64> before;
    qint64 size = 0;
    // Sleeps for 5 seconds at most (500 times 10 ms). If the readings still differ then, the
    // checks below run on the last ones.
    for (int attempt = 0; attempt < 500; ++attempt) {
        before = files();
        size = store->databaseSizeBytes();
        if (files() == before)
            break;
        QThread::msleep(10);
    }
    // With an empty log the next check would also pass for a size that counts the main file alone.
    ASSERT_GT(before.second, 0);
    EXPECT_EQ(size, before.first + before.second);
}

TEST_F(ClipStoreOpening, AFolderThatCannotBeMadeFailsTheOpening)
{
    // A plain file stands where a parent folder is needed. Creating the library folder below it
    // fails even for root, which a folder without write permission would not ensure.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(ClipStore(LibraryPaths{dir.filePath("file/library")}), std::exception);
}

TEST_F(ClipStoreOpening, ReopeningChangesNothing)
{
    const ClipItem item = inserted("same");
    const auto before = db().query("SELECT name, sql FROM sqlite_master ORDER BY name");
    open();
    const auto after = db().query("SELECT name, sql FROM sqlite_master ORDER BY name");
    // The sizes must match before the loop, which indexes both results by the same i.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(before[i] == after[i]) << i;
    EXPECT_EQ(store->item(item.id), item);
}

// Sets up three kinds of damage at once: item a has two full-text rows, item b has none, and one
// row names an item that does not exist. Opening must turn these three rows into two, one for each
// item.
TEST_F(ClipStoreOpening, UntiedFullTextRowsAreRebuilt)
{
    const ClipItem a = inserted("first apple");
    const ClipItem b = inserted("second banana");
    db().execute("DELETE FROM items_fts;");
    db().run("INSERT INTO items_fts (rowid, item_id, title, body, ocr, url, app) VALUES (77, ?1, 'x', 'first apple', NULL, '', 'Text')", {a.id});
    db().run("INSERT INTO items_fts (rowid, item_id, title, body, ocr, url, app) VALUES (78, ?1, 'x', 'first apple', NULL, '', 'Text')", {a.id});
    db().run("INSERT INTO items_fts (item_id, title, body, ocr, url, app) VALUES ('gone', 'x', 'orphan', NULL, '', 'Text')");
    open();
    EXPECT_EQ(fullTextRows(), 2);
    EXPECT_EQ(foundTexts("apple"), QStringList{"first apple"});
    EXPECT_EQ(foundTexts("banana"), QStringList{"second banana"});
    EXPECT_TRUE(foundTexts("orphan").isEmpty());
}

// The rows are deleted by plain SQL and not through the store, so the database itself has to
// remove the memberships. Two exist at first; deleting item a leaves one, and deleting the
// collection leaves none.
TEST_F(ClipStoreOpening, DeletingAnItemOrACollectionRemovesItsMemberships)
{
    const ClipItem a = inserted("a");
    const ClipItem b = inserted("b");
    const auto c = store->createCollection("C");
    ASSERT_TRUE(c);
    store->add({a.id, b.id}, c->id);
    db().run("DELETE FROM items WHERE id=?1", {a.id});
    EXPECT_EQ(db().scalarInt("SELECT COUNT(*) AS count FROM collection_items"), 1);
    db().run("DELETE FROM collections WHERE id=?1", {c->id});
    EXPECT_EQ(db().scalarInt("SELECT COUNT(*) AS count FROM collection_items"), 0);
}

TEST_F(ClipStoreRows, ItemsRoundTripExactly)
{
    ClipItem minimal;
    minimal.id = ClipItem::makeID();
    // An empty title is not the same as no title, and a size of 0 is not the same as no size. Both
    // must survive the round trip.
    minimal.title = "";
    // The explicit length of 12 (6 + 1 + 5) keeps the part after the NUL. Text handled as a C
    // string would end at "before".
    minimal.text = QString::fromUtf8("before\0after", 12);
    minimal.byteSize = 0;
    for (const ClipItem& item : {fullItem(), minimal}) {
        store->insert(item);
        EXPECT_EQ(store->item(item.id), item);
    }
    // Empty metadata is stored as an empty JSON object, not as NULL.
    EXPECT_EQ(db().query("SELECT metadata_json FROM items WHERE id=?1", {minimal.id}).at(0).value("metadata_json"), SQLValue("{}"));
    const auto bound = store->bindings(fullItem());
    // Stops the test before the fixed positions below are read. They follow the column order,
    // counted from 0: created_at is 2 and is_saved is 18, bound as an integer.
    ASSERT_EQ(bound.size(), 22u);
    EXPECT_EQ(bound[2], SQLValue(1734300000.123456789));
    EXPECT_EQ(bound[18], SQLValue(1));
}

TEST_F(ClipStoreRows, DecodingFindsEveryColumnWhateverItsPlaceAndTheLaterOfTwoNamesWins)
{
    const ClipItem item = fullItem();
    store->insert(item);
    const QStringList reversed = {"metadata_json", "enrichment", "content_hash", "is_saved", "byte_size", "uti",
        "file_name", "thumb_path", "blob_path", "source_title", "source_domain", "source_url", "source_bundle_id",
        "source_app", "ocr_text", "text", "title", "last_accessed_at", "updated_at", "created_at", "kind", "id"};
    // Columns are put before, after and in reverse order, so decoding by position would fail. The
    // name id_too also shows that a column merely starting with "id" is not taken for the id.
    for (const QString& columns : {QStringLiteral("items.*"), QStringLiteral("rowid AS ranked_rowid, 7 AS id_too, items.*"),
             reversed.join(", "), QStringLiteral("items.*, 1 AS extra")}) {
        const auto rows = db().query("SELECT " + columns + " FROM items WHERE id=?1", {item.id});
        ASSERT_EQ(rows.size(), 1u) << columns.toStdString();
        EXPECT_EQ(ClipStore::decode(rows.front()), item) << columns.toStdString();
    }
    // The row has two columns called text, the stored one and the literal after it. A query that
    // adds a column under an item's column name therefore replaces that value in the decoded item.
    const auto shadowed = db().query("SELECT items.*, 'shadow' AS text FROM items WHERE id=?1", {item.id});
    ASSERT_EQ(shadowed.size(), 1u);
    EXPECT_EQ(ClipStore::decode(shadowed.front()).text, "shadow");
}

TEST_F(ClipStoreRows, DecodeToleratesMissingAndOddValues)
{
    const auto decoded = [](QHash<QString, SQLValue> values) { return ClipStore::decode(Row{std::move(values)}); };
    // An unknown or missing kind falls back to text, so such a row still decodes.
    EXPECT_EQ(decoded({{"kind", SQLValue("nonsense")}}).kind, ItemKind::text);
    EXPECT_EQ(decoded({}).kind, ItemKind::text);
    EXPECT_EQ(decoded({{"kind", SQLValue("screenshot")}}).kind, ItemKind::screenshot);
    // Times accept an integer as well as a real. The flag and the size below are stricter and take
    // integers alone.
    EXPECT_EQ(decoded({{"created_at", SQLValue(12)}}).createdAt, 12.0);
    EXPECT_EQ(decoded({{"created_at", SQLValue(12.5)}}).createdAt, 12.5);
    // A missing time is not read as 0, which would make the item look decades old.
    EXPECT_GT(decoded({}).createdAt, 1.6e9);
    EXPECT_GT(decoded({}).updatedAt, 1.6e9);
    // Any nonzero integer would do, as the 2 shows, but a real 1.0 or the text "1" is not
    // converted and reads as not saved.
    EXPECT_TRUE(decoded({{"is_saved", SQLValue(2)}}).isSaved);
    EXPECT_FALSE(decoded({{"is_saved", SQLValue(1.0)}}).isSaved);
    EXPECT_FALSE(decoded({{"is_saved", SQLValue("1")}}).isSaved);
    EXPECT_EQ(decoded({{"byte_size", SQLValue(0)}}).byteSize, 0);
    EXPECT_EQ(decoded({{"byte_size", SQLValue(5.0)}}).byteSize, std::nullopt);
    EXPECT_EQ(decoded({{"title", SQLValue("")}}).title, "");
    EXPECT_EQ(decoded({{"title", SQLValue(3)}}).title, std::nullopt);
    EXPECT_EQ(decoded({{"enrichment", SQLValue(7)}}).enrichment.rawValue, 7);
    EXPECT_EQ(decoded({{"metadata_json", SQLValue(R"({"a":"1","b":"2"})")}}).metadata,
        (std::map<QString, QString>{{"a", "1"}, {"b", "2"}}));
    // One value that is not a string discards the whole map, including the valid entry "a".
    EXPECT_TRUE(decoded({{"metadata_json", SQLValue(R"({"a":"1","n":2})")}}).metadata.empty());
    EXPECT_TRUE(decoded({{"metadata_json", SQLValue("not json")}}).metadata.empty());
    EXPECT_TRUE(decoded({{"metadata_json", SQLValue(R"(["a"])")}}).metadata.empty());
    // An empty id is kept as it is, while a missing one is replaced by a new 36-character id.
    // Decoding the same row without an id twice therefore gives two different items.
    EXPECT_EQ(decoded({{"id", SQLValue("")}}).id, "");
    const QString first = decoded({}).id;
    EXPECT_EQ(first.size(), 36);
    EXPECT_NE(first, decoded({}).id);
    EXPECT_EQ(decoded({{"text", SQLValue("x")}, {"rank", SQLValue(-1.5)}}).text, "x");
}

// The url column joins the address and the domain, and the app column joins the app or file name
// with the kind's label. Parts that are absent leave no stray space: the link has no app name and
// gives just "Link".
TEST_F(ClipStoreRows, FullTextRowsComposeUrlAndAppColumns)
{
    ClipItem link = makeItem("https://example.com/page", ItemKind::link);
    link.source.url = "https://example.com/page";
    link.source.domain = "example.com";
    ClipItem image = makeItem("", ItemKind::image);
    image.text.reset();
    image.source.appName = "Preview";
    ClipItem file = makeItem("", ItemKind::file);
    file.fileName = "report.pdf";
    const struct {
        ClipItem item;
        QString url, app;
    } cases[] = {
        {link, "https://example.com/page example.com", "Link"},
        {image, "", "Preview Image"},
        {file, "", "report.pdf File"},
    };
    for (const auto& c : cases) {
        store->insert(c.item);
        const auto rows = db().query("SELECT url, app, title FROM items_fts WHERE item_id=?1", {c.item.id});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].value("url"), SQLValue(c.url));
        EXPECT_EQ(rows[0].value("app"), SQLValue(c.app));
        EXPECT_EQ(rows[0].value("title"), SQLValue(c.item.displayTitle()));
    }
}

TEST_F(ClipStoreWrites, InsertedItemsAreReadFoundAndAnnouncedOnTheMainThread)
{
    const ClipItem item = inserted("a dynamic island");
    EXPECT_EQ(store->item(item.id), item);
    // The search word is the beginning of "dynamic", so this also checks that prefixes match.
    EXPECT_EQ(foundTexts("dynam"), QStringList{"a dynamic island"});
    EXPECT_EQ(deliveredEvents(), std::vector<ClipStore::Change>{{ClipStore::Change::Inserted{item}}});
}

TEST_F(ClipStoreWrites, EventsArriveLaterEvenForWritesOnTheMainThread)
{
    inserted("x");
    EXPECT_TRUE(events.empty()); // not delivered during the call
    EXPECT_EQ(deliveredEvents().size(), 1u);
}

TEST_F(ClipStoreWrites, ARemovedObserverGetsNothing)
{
    int calls = 0;
    const QUuid token = store->observe([&](const ClipStore::Change&) { ++calls; });
    inserted("one");
    // The first change must arrive before the observer is removed. Still queued at that point, it
    // would be dropped and the count would stay 0.
    deliveredEvents();
    store->removeObserver(token);
    // Removing a token that was never registered does nothing.
    store->removeObserver(QUuid::createUuid());
    inserted("two");
    deliveredEvents();
    EXPECT_EQ(calls, 1);
}

TEST_F(ClipStoreWrites, ADuplicateIdFailsAndLeavesTheFirstUnchanged)
{
    const ClipItem first = inserted("first");
    // Drains the first insert's event, so that the empty list below speaks for the failed insert.
    deliveredEvents();
    ClipItem second = makeItem("second");
    second.id = first.id;
    EXPECT_THROW(store->insert(second), SQLiteError);
    EXPECT_EQ(store->item(first.id), first);
    EXPECT_TRUE(deliveredEvents().empty());
    EXPECT_EQ(fullTextRows(), 1);
}

// The item row and its full-text row are one transaction: a failed full-text write stores nothing.
TEST_F(ClipStoreWrites, AFailedFullTextWriteStoresNothing)
{
    const ClipItem old = inserted("old words");
    deliveredEvents();
    // The old item has to be stored before this call, since writes to the full-text table fail
    // from here on.
    denyFullTextWrites();
    EXPECT_THROW(store->insert(makeItem("new")), SQLiteError);
    EXPECT_EQ(store->count(), 1);
    ClipItem changed = old;
    changed.text = "replacement";
    // The update would stamp a later time, so an item row that outlived the failed transaction
    // would differ from the old one by its stamp as well as its text.
    clock += 5;
    EXPECT_THROW(store->update(changed), SQLiteError);
    EXPECT_EQ(store->item(old.id), old);
    EXPECT_TRUE(deliveredEvents().empty());
}

// SQLite refuses a BEGIN inside an open transaction, so each insert has to join the enclosing
// write instead of starting its own.
TEST_F(ClipStoreWrites, InsertsInsideAnEnclosingWriteAreFoundAfterItCommits)
{
    db().write([&] {
        for (const char* text : {"batch one", "batch two", "batch three"})
            inserted(text);
    });
    EXPECT_EQ(foundTexts("batch").size(), 3);
    EXPECT_EQ(fullTextRows(), 3);
}

TEST_F(ClipStoreWrites, UpdateReindexesStampsAndAnnounces)
{
    ClipItem item = inserted("original wording");
    deliveredEvents();
    item.text = "replacement wording";
    clock += 10;
    store->update(item);
    EXPECT_EQ(foundTexts("replacement"), QStringList{"replacement wording"});
    EXPECT_TRUE(foundTexts("original").isEmpty());
    // Still one row: the old full-text row is replaced, not joined by a second one.
    EXPECT_EQ(fullTextRows(), 1);
    const auto stored = store->item(item.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->updatedAt, clock);
    // The store stamps its own copy and leaves the caller's item as it was, so the expected event
    // needs the new time set by hand.
    item.updatedAt = clock;
    EXPECT_EQ(deliveredEvents(), std::vector<ClipStore::Change>{{ClipStore::Change::Updated{item}}});
}

// An update does not insert: an id that is not stored leaves both tables empty.
TEST_F(ClipStoreWrites, UpdatingAMissingIdWritesNothingAndSendsNothing)
{
    store->update(makeItem("ghost"));
    EXPECT_EQ(store->count(), 0);
    EXPECT_EQ(fullTextRows(), 0);
    EXPECT_TRUE(deliveredEvents().empty());
}

// Moving the clock shows that updatedAt stays put while the access time changes. Observers are not
// told of a touch.
TEST_F(ClipStoreWrites, TouchChangesOnlyTheAccessTime)
{
    const ClipItem item = inserted("touched");
    deliveredEvents();
    clock += 42;
    store->touch(item.id);
    ClipItem expected = item;
    expected.lastAccessedAt = clock;
    EXPECT_EQ(store->item(item.id), expected);
    EXPECT_TRUE(deliveredEvents().empty());
}

TEST_F(ClipStoreWrites, SetSavedPinsStoredItemsAndSkipsUnknownIds)
{
    const ClipItem item = inserted("pin me");
    deliveredEvents();
    clock += 1;
    // The unknown id comes first, so giving up at it would leave the real item unsaved. It adds no
    // event of its own.
    store->setSaved(true, {"unknown", item.id});
    const auto stored = store->item(item.id);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isSaved);
    EXPECT_EQ(stored->updatedAt, clock);
    const auto sent = deliveredEvents();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<ClipStore::Change::Updated>(sent[0].value).item, *stored);
    EXPECT_EQ(store->count(savedOnly()), 1);
}

// Changes on their way reach only observers still registered when they arrive, and nothing once the
// store is gone: a window that stops observing, or a store the application closes, is never called back.
TEST_F(ClipStoreWrites, QueuedChangesReachOnlyObserversStillThere)
{
    int removed = 0, kept = 0, removedByAnother = 0;
    const QUuid first = store->observe([&](const ClipStore::Change&) { ++removed; });
    // Declared ahead of the observer that captures it by reference, because the token exists only
    // once the third observer is registered. It is set by the time a change is delivered.
    QUuid third;
    store->observe([&](const ClipStore::Change&) {
        ++kept;
        store->removeObserver(third);
    });
    third = store->observe([&](const ClipStore::Change&) { ++removedByAnother; });
    store->insert(makeItem("queued"));
    // The change is already queued here, so the list of observers must be consulted on delivery
    // and not when the change is sent.
    store->removeObserver(first);
    deliveredEvents();
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(kept, 1);
    // The observers are called in token order, so the one removed during delivery may come before its
    // remover; called or not, it is called at most once and never after its removal.
    const int beforeRemoval = removedByAnother;
    EXPECT_LE(beforeRemoval, 1);
    // On this delivery the second observer removes the same token again, which must be harmless.
    store->insert(makeItem("later"));
    deliveredEvents();
    EXPECT_EQ(removedByAnother, beforeRemoval);

    int afterClose = 0;
    store->observe([&](const ClipStore::Change&) { ++afterClose; });
    store->insert(makeItem("closing"));
    // The store is destroyed with a change still queued. Delivering it anyway would also run the
    // second observer, which would then call through an empty store pointer.
    store.reset();
    deliveredEvents();
    EXPECT_EQ(afterClose, 0);
}
