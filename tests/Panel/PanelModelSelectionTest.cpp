/*
 * Moves, clears and replaces the selection of a panel model and reads it back as an ID, an index
 * and an item. The rows are added before makeModel, so the model starts with them. The last two
 * tests follow a selection change into PreviewDiagnostics, where it leaves a pending mark that a
 * probe turns into a latency. That state is process-wide, so both tests switch it on, empty it
 * first and switch it off at the end.
 */
#include "Panel/PanelModelFixture.h"

#include "Panel/PreviewDiagnostics.h"

TEST_F(PanelModelFixture, MoveClampsWithoutWrappingAndStartsFromTheTopForAStaleSelection)
{
    const auto items = addMany(5, "row", now - 100); // rows in this order
    auto model = makeModel();
    // A start that matches no row counts as row 0, so a move by 1 leads to items[1] and by 2 to
    // items[2]. Past an end the move stops there: row 3 by −10 would be −7 and is held at 0.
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

    // With no rows a move must not select anything. The index still reads 0, so an index alone
    // does not prove that a row exists.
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

TEST_F(PanelModelFixture, SelectionChangesAndPreviewOpeningsStampTheDiagnosticsMark)
{
    const auto items = addMany(3, "row", now - 100);
    auto model = makeModel();
    PreviewDiagnostics::setEnabled(true);
    PreviewDiagnostics::pending().reset();
    // A new model already has its first row selected, so this write changes nothing.
    model->setSelectedID(items[0].id); // already selected: nothing
    EXPECT_FALSE(PreviewDiagnostics::pending());
    model->setSelectedID(items[1].id);
    ASSERT_TRUE(PreviewDiagnostics::pending());
    EXPECT_EQ(PreviewDiagnostics::pending()->itemID, items[1].id);
    PreviewDiagnostics::pending().reset();
    model->setSelectedID(std::nullopt);
    EXPECT_FALSE(PreviewDiagnostics::pending());
    model->setSelectedID(items[2].id);
    // The mark left by selecting items[2] is dropped, so the one found below can come only from
    // opening the preview.
    PreviewDiagnostics::pending().reset();
    model->setPreview(true);
    ASSERT_TRUE(PreviewDiagnostics::pending());
    EXPECT_EQ(PreviewDiagnostics::pending()->itemID, items[2].id);
    PreviewDiagnostics::pending().reset(); // process-wide: later tests start without a mark
    PreviewDiagnostics::setEnabled(false);
}

TEST_F(PanelModelFixture, ACardUpdatedAsTheSelectionChangesIsTimedForTheNewItem)
{
    const auto items = addMany(3, "row", now - 100);
    auto model = makeModel();
    PreviewDiagnostics::setEnabled(true);
    PreviewDiagnostics::pending().reset();
    PreviewDiagnostics::renderLatencies().clear();
    // The preview card updates from inside the change notice, as the panel's view does.
    QObject::connect(model.get(), &PanelModel::selectedIDChanged, [&] {
        if (const auto item = model->selectedItem())
            PreviewDiagnostics::probe(item->id);
    });
    model->setSelectedID(items[1].id);
    model->setSelectedID(items[2].id);
    // Two latencies show that the mark is set before the notice goes out. Set after it, the first
    // probe would find none and the second would find the mark of items[1].
    EXPECT_EQ(PreviewDiagnostics::renderLatencies().size(), 2u);
    EXPECT_FALSE(PreviewDiagnostics::pending()); // each mark was consumed by its own card update
    PreviewDiagnostics::renderLatencies().clear(); // process-wide: later tests start empty
    PreviewDiagnostics::setEnabled(false);
}
