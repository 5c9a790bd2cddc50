#include "Panel/PanelModelFixture.h"

#include <QSignalSpy>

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
    add("apple pie", now - 10);
    add("banana", now - 30);
    auto model = makeModel();
    model->setQuery("apple");
    model->flushPendingWork();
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
