#include "Panel/PanelModelFixture.h"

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
