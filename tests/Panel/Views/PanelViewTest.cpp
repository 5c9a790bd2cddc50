/*
 * Drives a whole panel view with simulated presses, keys and wheel turns and with direct changes
 * to the model, then reads back geometry, selection, scroll position, focus and animation state.
 * Tests fill the library with add or addMany, build the view with makeView, and call settle where
 * a changed list must reach the rows first. What the view asks of its owner arrives in the
 * fixture's activated, expands and collapses, while expand() and openSide() make the state changes
 * themselves. Positions are in the view's coordinates: the list card starts at 32, 32 and is 580
 * wide, and the preview card follows after a gap of 16.
 */
#include <QScrollBar>
#include <QWheelEvent>

#include "Panel/Views/DimmingOverlay.h"
#include "Panel/Views/PanelEmptyState.h"
#include "Panel/PanelMetrics.h"
#include "Panel/Views/PreviewContentArea.h"
#include "Panel/Views/ResultRow.h"
#include "Panel/Views/SelectableText.h"
#include "Panel/Views/SearchHeader.h"
#include "PanelViewFixture.h"

TEST_F(PanelViewFixture, ListCardHeightAndEmptyStatesFollowTheItems)
{
    makeView();
    EXPECT_TRUE(view->listCard().showsEmptyState());
    EXPECT_FALSE(view->listCard().isSearching());
    EXPECT_EQ(view->listCardRect(), QRectF(32, 32, 580, model->listHeight() + 51));
    EXPECT_FALSE(view->listCard().layout().footer);
    EXPECT_FALSE(list().isVisible());

    // The view exists before the query changes, so these checks also cover a live card switching
    // state, not just one built with that state.
    model->setQuery("   ");
    settle();
    EXPECT_FALSE(view->listCard().isSearching()); // blanks are browsing
    model->setQuery("zzz");
    settle();
    EXPECT_TRUE(view->listCard().isSearching());
    // With true, the empty state carries neither a hint line nor a mark.
    EXPECT_FALSE(PanelEmptyState::hint(true));
    EXPECT_FALSE(PanelEmptyState::layout(QRectF(0, 0, 580, 154), true).mark);

    add("one", now - 10);
    model->setQuery("");
    settle();
    EXPECT_FALSE(view->listCard().showsEmptyState());
    EXPECT_TRUE(list().isVisible());
    // A card with a footer is 78 taller than its list, against 51 without one; of the 27 added,
    // the footer band takes 26.
    EXPECT_EQ(view->listCardRect().height(), model->listHeight() + 78);
    const auto l = view->listCard().layout();
    EXPECT_EQ(l.footer->height(), 26);
    // The footer's bottom equals the card's height, not its height plus 32, so the layout is
    // measured from the card's own top.
    EXPECT_EQ(l.footer->bottom(), view->listCardRect().height());
    EXPECT_EQ(view->searchField()->geometry().left(), 41);
}

TEST_F(PanelViewFixture, APressSelectsAndADoubleClickActivatesOnce)
{
    addMany(5, "item", now - 10);
    makeView();
    clickAt(rowInView(2));
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(model->selectedID());
    EXPECT_EQ(*model->selectedID(), model->rows()[2].id);
    EXPECT_TRUE(activated.empty());

    // A double click starts with a press, so the selection moves to row 3 as well; the activation
    // must still come once, not once per press.
    doubleClickAt(rowInView(3));
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0].id, model->rows()[3].item.id);
    EXPECT_EQ(*model->selectedID(), model->rows()[3].id);
    // A double click in the list activates; the expand and collapse requests belong to the preview
    // card and the dimming.
    EXPECT_EQ(collapses + expands, 0);
}

TEST_F(PanelViewFixture, DoubleClickOnTheSideCardExpandsAndClicksCollapseOnlyWhileExpanded)
{
    addMany(3, "item", now - 10);
    makeView();
    openSide();
    ASSERT_NE(view->previewPane(), nullptr);
    PreviewPane* pane = view->previewPane();
    // 596 is the list card's width of 580 plus the gap of 16, which puts the card at x 628.
    EXPECT_EQ(pane->geometry(), QRect(32 + 596, 32, 420, 456));

    // Outside the expanded state a click on the canvas is not the panel's, and nothing collapses.
    clickAt(QPoint(5, 5));
    EXPECT_EQ(collapses, 0);
    // While nothing is expanded the dimming lets mouse events through to what lies under it;
    // otherwise it would swallow presses meant for the list.
    EXPECT_TRUE(view->dimming().testAttribute(Qt::WA_TransparentForMouseEvents));

    doubleClickAt(pane->geometry().topLeft() + QPoint(300, 300));
    EXPECT_EQ(expands, 1);
    // On the text inside the card too (the text takes the double click for itself as well).
    doubleClickAt(pane->geometry().topLeft() + QPoint(20, 22));
    // The count can reach 2 because the first double click changed no state: the view reports the
    // request, and expand() below makes the change. The point 20, 22 is just inside the content,
    // which starts 16 in from the card's corner.
    EXPECT_EQ(expands, 2);

    expand();
    EXPECT_EQ(view->previewPane(), pane); // one card for both forms
    const QPoint onCard = pane->geometry().topLeft() + QPoint(100, 100);
    doubleClickAt(onCard);
    EXPECT_EQ(expands, 2);
    EXPECT_EQ(collapses, 0);
    clickAt(onCard);
    EXPECT_EQ(collapses, 0);

    // The dimmed list takes the click (and selects nothing). The expanded card covers the list card
    // here, so the click goes to the dimming straight away.
    EXPECT_FALSE(view->dimming().testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(&view->dimming(), Qt::LeftButton, {}, QPoint(20, 100));
    EXPECT_EQ(collapses, 1);
    // The selection is still the first row, so the press did not fall through the dimming to a row
    // behind it.
    EXPECT_EQ(*model->selectedID(), model->rows()[0].id);
    // Three pixels from the left and bottom edges is outside both cards, and this click finds its
    // target by position instead of being sent to the dimming directly.
    clickAt(QPoint(3, view->height() - 3));
    EXPECT_EQ(collapses, 2);
}

TEST_F(PanelViewFixture, TypingGoesToTheQueryAndTheModelsQueryToTheField)
{
    makeView();
    QLineEdit* field = view->searchField();
    EXPECT_EQ(field->placeholderText(), "Search clipboard");
    // One line edit in the whole tree, so no other field can compete for the typed keys.
    EXPECT_EQ(view->findChildren<QLineEdit*>().size(), 1u);
    field->setFocus();
    QTest::keyClicks(field, "abcd");
    EXPECT_EQ(model->query(), "abcd");
    EXPECT_EQ(field->cursorPosition(), 4);
    field->setCursorPosition(2);
    // Typing in the middle checks the round trip from field to model and back. If the model's echo
    // were written into the field again with setText, the cursor would land at the end, 5, instead
    // of staying at 3 after the new letter.
    QTest::keyClicks(field, "x");
    EXPECT_EQ(model->query(), "abxcd");
    EXPECT_EQ(field->cursorPosition(), 3);

    model->setQuery("");
    EXPECT_EQ(field->text(), "");
}

TEST_F(PanelViewFixture, TheSelectedRowScrollsIntoViewByTheLeastAmount)
{
    addMany(30, "item", now - 10);
    makeView();
    ResultList& l = list();
    // Hides the fixture's view for the rest of this test: here the name is the viewport's height
    // in pixels.
    const int view = l.viewport()->height();
    ASSERT_GT(l.contentHeight(), view);
    EXPECT_EQ(l.scrollPosition(), 0);

    model->select(model->rows()[3].item); // visible: stays
    EXPECT_EQ(l.scrollPosition(), 0);
    model->select(model->rows()[20].item);
    // Row positions are fractional and scroll positions whole, so the bottom is rounded up to keep
    // the row's last pixel visible. A bottom of 900.5 in a viewport of 400 gives 901 - 400 = 501.
    const double bottom = l.entries()[20].rowTop + ResultRow::height;
    EXPECT_EQ(l.scrollPosition(), int(std::ceil(bottom)) - view); // at the bottom edge
    // Row 19 sits just above row 20 and is already in view, so the list must not move.
    model->select(model->rows()[19].item);
    EXPECT_EQ(l.scrollPosition(), int(std::ceil(bottom)) - view);
    // Row 5 is above the viewport, so the least movement brings its top, not its bottom, to the
    // edge.
    model->select(model->rows()[5].item);
    EXPECT_EQ(l.scrollPosition(), int(l.entries()[5].rowTop)); // at the top edge
    // Clearing the selection leaves the scroll where it was; there is no row to bring into view.
    model->setSelectedID(std::nullopt);
    EXPECT_EQ(l.scrollPosition(), int(l.entries()[5].rowTop));

    // No scroll bars are shown, yet the wheel scrolls.
    EXPECT_FALSE(l.verticalScrollBar()->isVisible());
    const int before = l.scrollPosition();
    const QPointF at(100, 100);
    // An angle delta of -120 is one notch of a common wheel towards the user, which scrolls down.
    // The pixel delta is left null, as for a mouse without fine scrolling.
    QWheelEvent wheel(at, l.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(l.viewport(), &wheel);
    EXPECT_GT(l.scrollPosition(), before);
}

namespace {

// Whether row `index` of the list is drawn whole inside the list's viewport.
bool rowIsInView(const ResultList& l, int index)
{
    // Entries are placed in the content's coordinates; taking off the scroll position gives the
    // row's place in the viewport.
    const double top = l.entries()[size_t(index)].rowTop - l.scrollPosition();
    return top >= 0 && top + ResultRow::height <= l.viewport()->height();
}

} // namespace

TEST_F(PanelViewFixture, AReplacedListScrollsItsSelectedRowIntoView)
{
    // An hour old against seconds for the others, so it sorts last, at index 11 of 12, out of view
    // at the start.
    add("grow the list 1", now - 3600);
    addMany(11, "item", now - 10);
    makeView();
    ResultList& l = list();
    ASSERT_EQ(model->rows().size(), 12u);
    ASSERT_FALSE(rowIsInView(l, 11));

    // Typing a query, then erasing it a letter at a time: the selected row stays the one found.
    for (const QString query : {"grow", "gro", "gr", "g", ""}) {
        // Each shorter query may let more rows in above the found one, so its index can grow while
        // its identity stays. The list has to follow the row and not the old offset.
        model->setQuery(query);
        settle();
        // With no match the search ends at rows().end(), the index equals the row count, and the
        // assertion below stops the test before anything is indexed with it.
        const auto index = std::find_if(model->rows().begin(), model->rows().end(),
            [&](const PanelModel::Row& r) { return model->selectedID() == r.id; }) - model->rows().begin();
        ASSERT_LT(size_t(index), model->rows().size()) << query.toStdString();
        EXPECT_EQ(model->rows()[size_t(index)].item.text, "grow the list 1") << query.toStdString();
        EXPECT_TRUE(rowIsInView(l, int(index))) << query.toStdString();
    }
    EXPECT_EQ(model->selectedID(), model->rows()[11].id);

    // A library change that keeps the selected row.
    add("newest", now - 5);
    // The new item is younger than the rest and enters at the top, pushing the selected row from
    // index 11 to 12.
    settle();
    ASSERT_EQ(model->rows()[12].item.text, "grow the list 1");
    EXPECT_EQ(model->selectedID(), model->rows()[12].id);
    EXPECT_TRUE(rowIsInView(l, 12));
}

TEST_F(PanelViewFixture, TheFirstRowOfASectionIsShownWithItsHeader)
{
    // The last argument pins the items. They fill rows 0 to 2, so row 3 opens the second section
    // and carries its header.
    addMany(3, "pinned", now - 10, true);
    addMany(30, "item", now - 100);
    makeView();
    ResultList& l = list();
    ASSERT_EQ(model->rows()[0].header, "Pinned");
    ASSERT_TRUE(model->rows()[3].header);

    // A summon after the last row was selected: the list at its top, the "Pinned" header in view.
    model->moveToEdge(PanelModel::Edge::bottom);
    ASSERT_GT(l.scrollPosition(), 0);
    model->prepare();
    settle();
    EXPECT_EQ(model->selectedID(), model->rows()[0].id);
    EXPECT_EQ(l.scrollPosition(), 0);

    // Moving up from below to the first row of the second section shows that section's header.
    model->moveToEdge(PanelModel::Edge::bottom);
    model->select(model->rows()[3].item);
    // For the first row of a section the target is headerTop, not rowTop; stopping at rowTop would
    // leave the header cut off above the viewport.
    EXPECT_EQ(l.scrollPosition(), int(l.entries()[3].headerTop));
    // Row 2 is above the viewport, so going there scrolls up, and coming back may need no scroll
    // at all. That is why a bound is checked and not an exact position.
    model->move(-1);
    model->move(1);
    EXPECT_GE(l.entries()[3].headerTop, l.scrollPosition()); // still in view
    // Back at the first row the list is at its top, padding included.
    model->select(model->rows()[1].item);
    model->moveToEdge(PanelModel::Edge::top);
    EXPECT_EQ(l.scrollPosition(), 0);
}

TEST_F(PanelViewFixture, PinningAScrolledRowShowsItUnderItsHeader)
{
    const auto items = addMany(12, "item", now - 10);
    makeView();
    ResultList& l = list();
    model->select(model->rows()[10].item);
    ASSERT_GT(l.scrollPosition(), 0);

    actions->toggleSaved({model->rows()[10].item});
    settle();
    // Pinning moves the row from index 10 to index 0. The selection is held by ID and follows it,
    // so the list has to scroll back up although the selected item is the same.
    ASSERT_EQ(model->rows()[0].item.id, items[10].id);
    ASSERT_EQ(model->rows()[0].header, "Pinned");
    EXPECT_EQ(model->selectedID(), items[10].id);
    EXPECT_EQ(l.scrollPosition(), 0);
}

TEST_F(PanelViewFixture, FocusStaysInTheSearchField)
{
    add("short text", now - 10);
    makeView();
    // Keyboard focus belongs to the active window, so without this the final focus check could
    // fail whatever the view does.
    view->window()->activateWindow();
    view->searchField()->setFocus();
    openSide();
    expand();
    PreviewPane* pane = view->previewPane();
    // The first click lands in the text, just inside the content that starts at 20, 73; the second
    // lands in the header band, the top 52 of the card.
    clickAt(pane->geometry().topLeft() + QPoint(24, 80));
    clickAt(pane->geometry().topLeft() + QPoint(200, 30));
    // The search covers nested children too. One widget that accepts focus would draw the keys
    // away from the search field when clicked.
    for (QWidget* w : view->findChildren<QWidget*>()) {
        if (w != view->searchField()) {
            EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className();
        }
    }
    EXPECT_EQ(QApplication::focusWidget(), view->searchField());
}

TEST_F(PanelViewFixture, DimmingFollowsTheAppearance)
{
    add("text", now - 10);
    for (const auto& [appearance, expected] : {std::pair{Appearance::light(), 0.08}, {Appearance::dark(), 0.14}}) {
        makeView(appearance);
        openSide();
        EXPECT_EQ(view->dimming().dimming(), 0);
        expand();
        EXPECT_DOUBLE_EQ(view->dimming().dimming(), expected);
        // Takes this round's view down before the next makeView. The framework calls TearDown
        // again after the test body, so it has to bear repeated calls.
        TearDown();
    }
}

TEST_F(PanelViewFixture, AnimationRunsItsCompletionOnceAndStartsFromTheCurrentLook)
{
    add("text", now - 10);
    makeView();
    double t = 10;
    // The clock reads t by reference, so the test moves time by changing t, and the card moves on
    // at the next stepAnimation.
    view->setAnimationClock([&t] { return t; });
    openSide();
    const QRectF side = *view->previewCardFrame();

    int completions = 0;
    // Arms the animation for the next state change, so it has to come before expand().
    view->animateNext(PresentationSpring::expand(), [&] { ++completions; });
    expand();
    EXPECT_EQ(*view->previewCardFrame(), side); // the first frame is where the card was
    t += 0.1;
    view->stepAnimation();
    const QRectF midway = *view->previewCardFrame();
    EXPECT_NE(midway, side);

    // A collapse started mid-way begins from the card as it is now; the first completion runs then.
    int collapsed = 0;
    // Arming a second animation ends the first at once: its completion has run before the model
    // changes, so no completion is lost or delayed.
    view->animateNext(PresentationSpring::collapse(), [&] { ++collapsed; });
    EXPECT_EQ(completions, 1);
    model->setExpandedPresentation(false);
    EXPECT_EQ(*view->previewCardFrame(), midway);
    t += PresentationSpring::collapse().duration();
    view->stepAnimation();
    EXPECT_EQ(collapsed, 1);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(*view->previewCardFrame(), side);
    // A step after the end must neither move the card nor run a completion again.
    view->stepAnimation();
    EXPECT_EQ(collapsed, 1);
    EXPECT_EQ(completions, 1);

    // Under reduce motion the end state comes with the change, and the completion right after it.
    Appearance still = Appearance::light();
    still.reduceMotion = true;
    view->setAppearance(still);
    int instant = 0;
    view->animateNext(PresentationSpring::expand(), [&] { ++instant; });
    expand();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_NE(*view->previewCardFrame(), side);
    // The completion may come through the event loop, so pending events are run before it is
    // counted.
    QApplication::processEvents();
    EXPECT_EQ(instant, 1);
}

TEST_F(PanelViewFixture, CardShapesFollowTheCards)
{
    add("text", now - 10);
    makeView();
    EXPECT_EQ(view->cardOutlines().size(), 1u);
    openSide();
    const auto shapes = view->cardOutlines();
    ASSERT_EQ(shapes.size(), 2u);
    // Index 1 is the preview card; the list card comes first.
    EXPECT_EQ(shapes[1].boundingRect(), QRectF(628, 32, 420, 456));
    EXPECT_TRUE(view->cardMask().contains(QPoint(628 + 210, 32 + 200)));
    EXPECT_FALSE(view->cardMask().contains(QPoint(5, 5)));
    EXPECT_TRUE(view->cardShapes().contains(QPointF(628 + 210, 32 + 200)));
    EXPECT_TRUE(view->cardShapes().contains(QPointF(300, 100)));
    // The list card ends at 32 + 580 = 612 and the preview card starts at 628, so 620 falls in the
    // gap.
    EXPECT_FALSE(view->cardShapes().contains(QPointF(620, 100))); // between the cards
}

TEST_F(PanelViewFixture, TheControllerSetsTheCallbacksAndStartsTheAnimationsByName)
{
    addMany(2, "item", now - 10);
    makeView();
    PanelSurface& surface = *view;
    EXPECT_EQ(surface.widget(), view.get());
    std::vector<QString> pasted;
    PanelSurface::Callbacks callbacks;
    callbacks.onActivate = [&](const ClipItem& item) { pasted.push_back(item.id); };
    // Replaces the callbacks the fixture installed, which is why activated stays empty below.
    surface.setCallbacks(callbacks);
    doubleClickAt(rowInView(1));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0], model->rows()[1].item.id);
    EXPECT_TRUE(activated.empty());

    double t = 0;
    view->setAnimationClock([&t] { return t; });
    openSide();
    int done = 0;
    surface.animateNext(PanelSurface::Animation::expand, [&] { ++done; });
    expand();
    EXPECT_TRUE(view->isAnimating());
    // One millisecond before the spring's duration the completion must still wait, and at the
    // duration it must run. This also ties the named animation to the expand spring's length.
    t = PresentationSpring::expand().duration() - 0.001;
    view->stepAnimation();
    EXPECT_EQ(done, 0);
    t = PresentationSpring::expand().duration();
    view->stepAnimation();
    EXPECT_EQ(done, 1);
}
