#include "Panel/PanelModelFixture.h"

#include "Panel/PreviewDiagnostics.h"


TEST_F(PanelModelFixture, MoveClampsWithoutWrappingAndStartsFromTheTopForAStaleSelection)
{
    const auto items = addMany(5, "row", now - 100); // rows in this order
    auto model = makeModel();
    const struct { std::optional<QString> from; int by; QString expected; } moves[] = {
        {items[0].id, -1, items[0].id},
        {items[4].id, 1, items[4].id},
        {items[1].id, 2, items[3].id},
        {items[3].id, -10, items[0].id},
        {items[0].id, 10, items[4].id},
        {QString("STALE"), 1, items[1].id},
        {std::nullopt, 2, items[2].id},
    };
    for (const auto& m : moves) {
        model->setSelectedID(m.from);
        model->move(m.by);
        EXPECT_EQ(model->selectedID(), m.expected);
    }
    model->moveToEdge(PanelModel::Edge::bottom);
    EXPECT_EQ(model->selectedID(), items[4].id);
    model->moveToEdge(PanelModel::Edge::top);
    EXPECT_EQ(model->selectedID(), items[0].id);

    model->setQuery("nothing here");
    model->flushPendingWork();
    model->move(1);
    model->moveToEdge(PanelModel::Edge::bottom);
    EXPECT_FALSE(model->selectedID());
    EXPECT_FALSE(model->selectedItem());
    EXPECT_EQ(model->selectedIndex(), 0);
}

TEST_F(PanelModelFixture, SelectEndsTypingAndSelectedItemFallsBackToTheFirst)
{
    const auto items = addMany(3, "row", now - 100);
    auto model = makeModel();
    EXPECT_TRUE(model->isTyping());
    model->select(items[1]);
    EXPECT_FALSE(model->isTyping());
    EXPECT_EQ(model->selectedItem()->id, items[1].id);
    model->setSelectedID(QString("STALE"));
    EXPECT_EQ(model->selectedItem()->id, items[0].id);
}

TEST_F(PanelModelFixture, DeletingMovesTheSelectionAndTheRebuiltListKeepsIt)
{
    const auto items = addMany(5, "row", now - 100);
    auto model = makeModel();
    // Middle: the row that moves into its place.
    model->setSelectedID(items[2].id);
    model->deleteItem(items[2]);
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
    const ClipItem unpinnedNewer = add("kept", now - 30, false, QString("K"));
    auto model = makeModel();
    model->deleteItem(newest);
    ASSERT_EQ(actions->deleted.size(), 1u);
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

TEST_F(PanelModelFixture, SetPreviewOpensRemembersOrClosesAndReportsOnlyRealChanges)
{
    int layouts = 0;
    auto model = makeModel(); // empty library: nothing to select
    model->onLayoutChange = [&] { ++layouts; };

    // Asked for before anything can be selected: remembered, then cancelled.
    model->setPreview(true);
    EXPECT_TRUE(model->previewRequestedWhenReady());
    EXPECT_EQ(model->presentation(), PreviewPresentation::closed);
    model->setPreview(false);
    EXPECT_FALSE(model->previewRequestedWhenReady());
    add("first", now - 10);
    model->flushPendingWork();
    EXPECT_EQ(model->presentation(), PreviewPresentation::closed);

    // Remembered, and fulfilled by the next list with a selection.
    model->setQuery("nothing at all");
    model->flushPendingWork();
    model->setPreview(true);
    EXPECT_TRUE(model->previewRequestedWhenReady());
    layouts = 0;
    model->setQuery("first");
    model->flushPendingWork();
    EXPECT_EQ(model->presentation(), PreviewPresentation::side);
    EXPECT_FALSE(model->previewRequestedWhenReady());
    EXPECT_EQ(layouts, 2); // the presentation change and the apply

    // Open again, side or expanded: nothing, no layout change.
    layouts = 0;
    model->setPreview(true);
    model->setPresentation(PreviewPresentation::expanded);
    EXPECT_EQ(layouts, 1);
    model->setPreview(true);
    model->setPresentation(PreviewPresentation::expanded);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(model->presentation(), PreviewPresentation::expanded);
    EXPECT_TRUE(model->expandedIsVisible());

    // Closing from expanded goes straight to closed.
    model->setPreview(false);
    EXPECT_EQ(model->presentation(), PreviewPresentation::closed);
    EXPECT_EQ(layouts, 2);
}

TEST_F(PanelModelFixture, AQueryEditWhileExpandedReturnsToTheSideCardWithOneLayoutReport)
{
    add("apple", now - 10);
    auto model = makeModel();
    model->setPreview(true);
    model->setPresentation(PreviewPresentation::expanded);
    std::vector<PreviewPresentation> seen;
    model->onLayoutChange = [&] { seen.push_back(model->presentation()); };
    model->setQuery("a");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], PreviewPresentation::side);
    model->flushPendingWork();
    EXPECT_EQ(seen.size(), 2u); // and the list's apply
}

TEST_F(PanelModelFixture, PreviewVisibilityNeedsASelectedItem)
{
    auto model = makeModel();
    model->setPresentation(PreviewPresentation::side);
    EXPECT_FALSE(model->previewIsVisible());
    add("one", now - 10);
    model->flushPendingWork();
    EXPECT_TRUE(model->previewIsVisible());
    EXPECT_FALSE(model->expandedIsVisible());
    EXPECT_EQ(model->previewCardRect(), QRectF(596, 0, 420, 456));
}

TEST_F(PanelModelFixture, TheExpandedCardIsCachedPerItemUntilTheScreenChanges)
{
    ClipItem colour;
    colour.id = ClipItem::makeID();
    colour.kind = ItemKind::color;
    colour.text = "#FF8800";
    colour.createdAt = now - 10;
    store->insert(colour);
    addMany(3, "row", now - 100);
    auto model = makeModel();
    model->prepare(); // freezes a 256 card: four rows under one header
    model->setExpandedScreen(QRectF(-300, -200, 1400, 900));
    model->setPreview(true);
    model->setExpandedPresentation(true);
    EXPECT_EQ(model->previewCardRect(), QRectF(-40, -130, 660, 516));
    // A new usable screen drops the cached frame.
    model->setExpandedScreen(QRectF(-300, -100, 1400, 500));
    EXPECT_EQ(model->previewCardRect(), QRectF(-40, -100, 660, 500));
    model->setExpandedPresentation(false);
    EXPECT_EQ(model->previewCardRect(), QRectF(596, 0, 420, 456));
}

TEST_F(PanelModelFixture, PasteOutcomesSetTheirNotices)
{
    const ClipItem item = add("paste me", now - 10);
    auto model = makeModel();
    const struct { PanelActions::PasteOutcome outcome; bool pasted; std::optional<QString> notice; } cases[] = {
        {PanelActions::PasteOutcome::pasted, true, std::nullopt},
        {PanelActions::PasteOutcome::needsAccessibility, false,
            QString::fromUtf8("Copied — automatic paste isn't available here; press Ctrl+V")},
        {PanelActions::PasteOutcome::copiedOnly, false, QString::fromUtf8("Copied — press Ctrl+V where you want it")},
    };
    for (const auto& c : cases) {
        model->setNotice(std::nullopt);
        actions->nextOutcome = c.outcome;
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
    model->openOptions(file);
    EXPECT_EQ(actions->applicationLookups, 3);

    actions->application.reset();
    ClipItem other = add("other", now - 30);
    EXPECT_FALSE(model->openOptions(other));
    EXPECT_FALSE(model->openOptions(other)); // a cached "none"
    EXPECT_EQ(actions->applicationLookups, 4);

    model->reveal(file);
    EXPECT_FALSE(actions->log.join("\n").contains("reveal"));
    actions->file = QUrl::fromLocalFile("/tmp/x.txt");
    model->reveal(file);
    EXPECT_EQ(actions->log.last(), "reveal file:///tmp/x.txt");
}

TEST_F(PanelModelFixture, SelectionChangesAndPreviewOpeningsStampTheDiagnosticsMark)
{
    const auto items = addMany(3, "row", now - 100);
    auto model = makeModel();
    PreviewDiagnostics::setEnabledForTesting(true);
    PreviewDiagnostics::pending().reset();
    model->setSelectedID(items[0].id); // already selected: nothing
    EXPECT_FALSE(PreviewDiagnostics::pending());
    model->setSelectedID(items[1].id);
    ASSERT_TRUE(PreviewDiagnostics::pending());
    EXPECT_EQ(PreviewDiagnostics::pending()->itemID, items[1].id);
    PreviewDiagnostics::pending().reset();
    model->setSelectedID(std::nullopt);
    EXPECT_FALSE(PreviewDiagnostics::pending());
    model->setSelectedID(items[2].id);
    PreviewDiagnostics::pending().reset();
    model->setPreview(true);
    ASSERT_TRUE(PreviewDiagnostics::pending());
    EXPECT_EQ(PreviewDiagnostics::pending()->itemID, items[2].id);
    PreviewDiagnostics::pending().reset(); // process-wide: later tests start without a mark
    PreviewDiagnostics::setEnabledForTesting(false);
}

TEST_F(PanelModelFixture, ACardUpdatedAsTheSelectionChangesIsTimedForTheNewItem)
{
    const auto items = addMany(3, "row", now - 100);
    auto model = makeModel();
    PreviewDiagnostics::setEnabledForTesting(true);
    PreviewDiagnostics::pending().reset();
    PreviewDiagnostics::renderLatencies().clear();
    // The preview card updates from inside the change notice, as the panel's view does.
    QObject::connect(model.get(), &PanelModel::selectedIDChanged, [&] {
        if (const auto item = model->selectedItem())
            PreviewDiagnostics::probe(item->id);
    });
    model->setSelectedID(items[1].id);
    model->setSelectedID(items[2].id);
    EXPECT_EQ(PreviewDiagnostics::renderLatencies().size(), 2u);
    EXPECT_FALSE(PreviewDiagnostics::pending()); // each mark was consumed by its own card update
    PreviewDiagnostics::renderLatencies().clear(); // process-wide: later tests start empty
    PreviewDiagnostics::setEnabledForTesting(false);
}
