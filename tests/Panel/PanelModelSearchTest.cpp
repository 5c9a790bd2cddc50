#include "Panel/PanelModelFixture.h"

#include <QSignalSpy>
#include <algorithm>

#include "Panel/Views/PanelEmptyState.h"
#include "Support/ClipStoreInternals.h"
#include "Support/ConnectionHold.h"

TEST_F(PanelModelFixture, FastTypingAppliesOnlyTheNewestQuerysList)
{
    add("apple pie", now - 10);
    add("apricot jam", now - 20);
    add("banana", now - 30);
    auto model = makeModel();
    QSignalSpy applied(model.get(), &PanelModel::rowsChanged);
    for (const char* q : {"a", "ap", "apr", "apri", "apric", "b", "ba", "ban"})
        model->setQuery(q);
    model->flushPendingWork();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(texts(*model), QStringList({"banana"}));
}

TEST_F(PanelModelFixture, ALibraryChangeRerunsTheCurrentQuery)
{
    auto model = modelSearching("apple");
    EXPECT_EQ(texts(*model), QStringList({"apple pie"}));
    const int64_t before = model->generation();
    add("apple crumble", now - 5);
    model->flushPendingWork();
    EXPECT_GT(model->generation(), before);
    EXPECT_EQ(texts(*model).size(), 2);
    EXPECT_TRUE(texts(*model).contains("apple crumble"));
}

TEST_F(PanelModelFixture, ClearingTheQueryRestoresBrowseAtOnceAndDropsTheLateSearch)
{
    add("apple pie", now - 10);
    add("banana", now - 30);
    auto model = makeModel();
    model->setQuery("banana");
    model->setQuery("  "); // blanks: the browse list, built at once, no search
    EXPECT_EQ(texts(*model), QStringList({"apple pie", "banana"}));
    model->flushPendingWork();
    EXPECT_EQ(texts(*model), QStringList({"apple pie", "banana"}));

    // Writing the same text again starts nothing.
    const int64_t generation = model->generation();
    model->setQuery("  ");
    EXPECT_EQ(model->generation(), generation);
}

TEST_F(PanelModelFixture, TheBrowseListNeverWaitsForARunningSearchAndTheSearchIsCancelled)
{
    add("apple pie", now - 10);
    add("banana", now - 30);
    auto model = makeModel();
    // Hold the search connection, as a long search would.
    ConnectionHold search(ClipStoreInternals::searchDatabase(*store));
    model->setQuery("apple");
    model->setQuery(""); // built at once on this thread: the search connection is not in its way
    EXPECT_EQ(texts(*model), QStringList({"apple pie", "banana"}));
    search.release();
    model->flushPendingWork();
    EXPECT_EQ(texts(*model), QStringList({"apple pie", "banana"}));
}

TEST_F(PanelModelFixture, ClearingTheQueryOrASummonWithNothingWrittenSinceNeverWaitsForTheLibrary)
{
    auto model = modelSearching("apple");
    // The library's own connection is busy until the clear and the summon are done: were either to read,
    // it would wait, and the hold would give up after a minute and fail the test.
    ConnectionHold library(ClipStoreInternals::database(*store));
    model->setQuery("");
    EXPECT_EQ(texts(*model), QStringList({"apple pie", "banana"}));
    model->prepare();
    EXPECT_EQ(texts(*model), QStringList({"apple pie", "banana"}));
    library.release();
}

// The summon used to read the browse page on the main thread whenever the library had been written since
// the page was kept, and so waited behind whatever the library's queue was doing (a prune, a clearing, a
// merge of the index): the panel opened late and the tray menu froze meanwhile.
TEST_F(PanelModelFixture, ASummonAfterAWriteShowsTheKeptPageAtOnceAndTheFreshOneWithoutWaiting)
{
    add("apple pie", now - 10);
    auto model = makeModel();
    add("cherry", now - 1); // its change event is not delivered: the kept page is older than the library
    ConnectionHold library(ClipStoreInternals::database(*store));
    // Were the summon to read, it would wait for the hold, which ends only after it: a minute, then a failure.
    model->prepare();
    EXPECT_EQ(texts(*model), QStringList({"apple pie"}));
    EXPECT_EQ(model->selectedID(), model->rows().front().id);
    library.release();
    model->flushPendingWork();
    EXPECT_EQ(texts(*model), QStringList({"cherry", "apple pie"}));
    EXPECT_EQ(model->selectedID(), model->rows().front().id) << "Return pastes the newest copy";

    // A selection moved before the fresh page came stays where the user put it.
    add("damson", now);
    model->prepare();
    model->setSelectedID(model->rows().back().id);
    model->flushPendingWork();
    EXPECT_EQ(texts(*model), QStringList({"damson", "cherry", "apple pie"}));
    EXPECT_EQ(model->selectedID(), model->rows().back().id);
}

TEST_F(PanelModelFixture, ClearingTheQueryShowsEveryWriteMadeMeanwhileEvenBeforeItsChangeArrives)
{
    const ClipItem apple = add("apple pie", now - 10);
    const ClipItem banana = add("banana", now - 30);
    auto model = makeModel();
    model->setQuery("apple");
    model->flushPendingWork();

    now += 5;
    add("cherry", now - 1);  // its change event is not delivered yet
    store->touch(banana.id); // a write that announces nothing
    model->setQuery("");
    model->flushPendingWork(); // the page kept before those writes is shown first, then read again
    EXPECT_EQ(texts(*model), QStringList({"cherry", "apple pie", "banana"}));
    EXPECT_EQ(model->rows().back().item.lastAccessedAt, now);

    // A change that arrives while a query is typed: the next clear lists it too.
    model->setQuery("apple");
    model->flushPendingWork();
    store->deleteItems({apple.id});
    model->flushPendingWork();
    model->setQuery("");
    EXPECT_EQ(texts(*model), QStringList({"cherry", "banana"}));
    model->flushPendingWork();
    EXPECT_EQ(texts(*model), QStringList({"cherry", "banana"}));
}

TEST_F(PanelModelFixture, TheBrowseListShownAgainWithoutWritesIsSplitIntoTimeSectionsAnew)
{
    add("kept", now - 1800);
    auto model = makeModel();
    ASSERT_EQ(model->rows().size(), 1u);
    EXPECT_EQ(model->rows().front().header, "Recent");
    model->setQuery("kept");
    model->flushPendingWork();
    now += 2 * 3600; // the item is no longer recent, though nothing was written
    model->setQuery("");
    ASSERT_EQ(model->rows().size(), 1u);
    EXPECT_EQ(model->rows().front().header, "Earlier today");
}

// A search for an emoji lists the items that hold it, not the whole library: the list and the footer's
// count are those items, and the selection moves onto the first of them.
TEST_F(PanelModelFixture, ASearchForAnEmojiListsOnlyTheItemsThatHoldIt)
{
    const QString party = QString::fromUtf8("\xF0\x9F\x8E\x89");
    add("pinned note", now - 100, true);
    addMany(28, "copy", now - 60);
    const ClipItem older = add("an old " + party + " party", now - 5000);
    const ClipItem newest = add(party, now);
    auto model = makeModel();
    const auto pinned = std::find_if(model->rows().begin(), model->rows().end(), [](const auto& row) { return row.item.isSaved; });
    ASSERT_NE(pinned, model->rows().end());
    model->select(pinned->item);
    model->setQuery(party);
    model->flushPendingWork();
    EXPECT_EQ(texts(*model), (QStringList{party, "an old " + party + " party"}));
    EXPECT_EQ(model->rows().size(), 2u);
    EXPECT_EQ(model->selectedID(), newest.id);

    model->setQuery(QString::fromUtf8("\xF0\x9F\x8E\x8A"));
    model->flushPendingWork();
    EXPECT_TRUE(texts(*model).isEmpty());
    EXPECT_EQ(store->search(party).size(), 2u);
    EXPECT_NE(older.id, newest.id);
}

TEST_F(PanelModelFixture, ASearchThatFailsSaysSoAndNotNoResults)
{
    add("apple pie", now - 10);
    auto model = makeModel();
    // The search connection refuses to read the full-text table, as a broken index would.
    Database& search = ClipStoreInternals::searchDatabase(*store);
    search.locked([&] {
        sqlite3_set_authorizer(
            search.rawHandle(),
            [](void*, int action, const char* table, const char*, const char*, const char*) {
                return action == SQLITE_READ && table && QByteArray(table).startsWith("items_fts") ? SQLITE_DENY : SQLITE_OK;
            },
            nullptr);
    });
    model->setQuery("apple");
    model->flushPendingWork();
    EXPECT_TRUE(texts(*model).isEmpty());
    EXPECT_TRUE(model->searchFailed());
    EXPECT_EQ(PanelEmptyState::title(true, model->repairing(), model->searchFailed()), "The search failed");

    // A search that finds nothing is not one that failed; nor is the browse list.
    search.locked([&] { sqlite3_set_authorizer(search.rawHandle(), nullptr, nullptr); });
    model->setQuery("nowhere");
    model->flushPendingWork();
    EXPECT_FALSE(model->searchFailed());
    EXPECT_EQ(PanelEmptyState::title(true, model->repairing(), model->searchFailed()), "No results");
    model->setQuery("");
    EXPECT_FALSE(model->searchFailed());
}
