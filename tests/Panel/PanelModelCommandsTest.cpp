/*
 * Checks what happens when a row is deleted, pasted, opened or revealed. Each test fills the
 * temporary library, builds a model with makeModel(), calls the command and reads the model or the
 * records of the fake actions (deleted, log, applicationLookups). What is read before
 * flushPendingWork() is the command's immediate effect; what is read after it is the rebuilt list.
 * The fake's nextOutcome, application and file have to be set before the call they steer.
 */
#include "Panel/PanelModelFixture.h"

TEST_F(PanelModelFixture, DeletingMovesTheSelectionAndTheRebuiltListKeepsIt)
{
    const auto items = addMany(5, "row", now - 100);
    auto model = makeModel();
    // Middle: the row that moves into its place.
    model->setSelectedID(items[2].id);
    model->deleteItem(items[2]);
    // Read before the flush, so deleteItem() itself has to move the selection; the same check
    // after the flush shows that the rebuild leaves it there.
    EXPECT_EQ(model->selectedID(), items[3].id);
    model->flushPendingWork();
    EXPECT_EQ(model->rows().size(), 4u);
    EXPECT_EQ(model->selectedID(), items[3].id);
    // Last: the new last row.
    model->setSelectedID(items[4].id);
    model->deleteItem(items[4]);
    EXPECT_EQ(model->selectedID(), items[3].id);
    model->flushPendingWork();
    EXPECT_EQ(model->selectedID(), items[3].id);
    // Down to the only row: no selection.
    model->deleteItem(items[0]);
    // Two deletions with no flush between them. The rows left so far are 0, 1 and 3, so only
    // items[3] remains for the last step.
    model->deleteItem(items[1]);
    model->flushPendingWork();
    ASSERT_EQ(model->rows().size(), 1u);
    model->deleteItem(items[3]);
    EXPECT_FALSE(model->selectedID());
    model->flushPendingWork();
    EXPECT_TRUE(model->rows().empty());
    EXPECT_FALSE(model->selectedID());
}

// Regression: deleting a row deleted only the item shown, so the older copies folded into it came back at
// the next rebuild.
TEST_F(PanelModelFixture, DeletingACollapsedRowDeletesEveryCopyFoldedIntoIt)
{
    const ClipItem newest = add("same", now - 60, false, QString("H"));
    const ClipItem older = add("same", now - 120, false, QString("H"));
    const ClipItem oldest = add("same", now - 180, false, QString("H"));
    const ClipItem pinnedTwin = add("kept", now - 500, true, QString("K"));
    // This copy is newer than its pinned twin, so both get a row; an older one would fold into the
    // pinned row and have none of its own.
    const ClipItem unpinnedNewer = add("kept", now - 30, false, QString("K"));
    auto model = makeModel();
    model->deleteItem(newest);
    ASSERT_EQ(actions->deleted.size(), 1u);
    // One request carries all three ids, the shown item first and then its copies from newer to
    // older.
    EXPECT_EQ(actions->deleted[0], QStringList({newest.id, older.id, oldest.id}));
    model->flushPendingWork();
    for (const auto& r : model->rows())
        EXPECT_NE(r.item.text, "same");

    // The pinned twin is listed under "Pinned" and stays when its unpinned copy's row is deleted.
    model->deleteItem(unpinnedNewer);
    EXPECT_EQ(actions->deleted[1], QStringList({unpinnedNewer.id}));
    model->flushPendingWork();
    ASSERT_EQ(model->rows().size(), 1u);
    EXPECT_EQ(model->rows()[0].id, pinnedTwin.id);
}

TEST_F(PanelModelFixture, PasteOutcomesSetTheirNotices)
{
    const ClipItem item = add("paste me", now - 10);
    auto model = makeModel();
    const struct { PanelActions::PasteOutcome outcome; bool pasted; std::optional<QString> notice; } cases[] = {
        {PanelActions::PasteOutcome::pasted, true, std::nullopt},
        {PanelActions::PasteOutcome::needsAccessibility, false,
            QString::fromUtf8("Copied — automatic paste isn't available here; press Ctrl+V")},
        {PanelActions::PasteOutcome::needsPermission, false,
            QString::fromUtf8("Copied — allow automatic paste in Settings; press Ctrl+V")},
        {PanelActions::PasteOutcome::copiedOnly, false,
            QString::fromUtf8("Copied — there's no window to paste into; press Ctrl+V where you want it")},
        {PanelActions::PasteOutcome::focusNotTaken, false,
            QString::fromUtf8("Copied — the window didn't take the keyboard in time; press Ctrl+V in it")},
        {PanelActions::PasteOutcome::keysHeld, false,
            QString::fromUtf8("Copied — keys were still held down; press Ctrl+V where you want it")},
        {PanelActions::PasteOutcome::keysNotTyped, false,
            QString::fromUtf8("Copied — the paste keys couldn't be typed; press Ctrl+V where you want it")},
        {PanelActions::PasteOutcome::noPasteKey, false,
            QString::fromUtf8("Copied — this terminal has no key that pastes the clipboard")},
        {PanelActions::PasteOutcome::notCopied, false,
            QString::fromUtf8("Not copied — another program holds the clipboard; try again")},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that a notice left by the previous outcome can't pass for this
        // one's.
        model->setNotice(std::nullopt);
        actions->nextOutcome = c.outcome;
        // Stays empty unless the callback runs before paste() returns, and an empty optional
        // equals neither true nor false, so a missing call fails the check.
        std::optional<bool> result;
        model->paste(item, 42, true, [&](bool pasted) { result = pasted; });
        EXPECT_EQ(result, c.pasted);
        EXPECT_EQ(model->notice(), c.notice);
    }
    EXPECT_EQ(actions->log.last(), QStringLiteral("paste %1 plain into 42").arg(item.id));
}

TEST_F(PanelModelFixture, OpenOptionsAreCachedForOneItemAndRevealNeedsAFile)
{
    ClipItem file = add("file", now - 10);
    // Only the local copy changes kind; add() has already stored the item as text. The calls below
    // are handed this copy.
    file.kind = ItemKind::file;
    ClipItem app = add("app", now - 20);
    app.kind = ItemKind::app;
    auto model = makeModel();

    actions->application = QUrl::fromLocalFile("/usr/share/applications/default.desktop");
    const auto first = model->openOptions(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->primary, *actions->application);
    EXPECT_EQ(first->alternatives.size(), 1u);
    EXPECT_FALSE(first->launches);
    EXPECT_FALSE(first->revealable); // no file on disk
    EXPECT_EQ(model->openOptions(file), first);
    EXPECT_EQ(actions->applicationLookups, 1);

    const auto forApp = model->openOptions(app); // replaces the entry
    ASSERT_TRUE(forApp);
    EXPECT_TRUE(forApp->launches);
    EXPECT_EQ(actions->applicationLookups, 2);
    // The cache has room for one item: the app pushed the file out, so asking for the file again
    // costs a third lookup.
    model->openOptions(file);
    EXPECT_EQ(actions->applicationLookups, 3);

    actions->application.reset();
    ClipItem other = add("other", now - 30);
    EXPECT_FALSE(model->openOptions(other));
    EXPECT_FALSE(model->openOptions(other)); // a cached "none"
    EXPECT_EQ(actions->applicationLookups, 4);

    model->reveal(file);
    // Searches the whole log, since with no file on disk reveal() must not leave an entry anywhere
    // in it.
    EXPECT_FALSE(actions->log.join("\n").contains("reveal"));
    actions->file = QUrl::fromLocalFile("/tmp/x.txt");
    model->reveal(file);
    EXPECT_EQ(actions->log.last(), "reveal file:///tmp/x.txt");
}
