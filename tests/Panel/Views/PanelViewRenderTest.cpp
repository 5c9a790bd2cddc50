/*
 * Draws whole panels off-screen in the light and the dark look, partly as pictures to be looked at
 * and partly to probe single pixels of the highlight, the cards, the dimming and a fade. The tests
 * build a view for each look, steer it through the model, render it and take it down again, so
 * that one look leaves nothing behind for the next. Where an animation is drawn, its clock is a
 * local variable that the test sets. The last test holds a library's repair part-way and follows
 * the panel's messages until it ends.
 */
#include <QPainter>
#include <future>

#include "Panel/Views/DimmingOverlay.h"
#include "Panel/Views/PanelEmptyState.h"
#include "Panel/Views/PanelFooter.h"
#include "Store/LibraryRecovery.h"
#include "Support/DamagedLibrary.h"
#include "Support/Xclip.h" // waitUntil
#include "Panel/Views/PreviewDetails.h"
#include "Panel/Views/SelectableText.h"
#include "PanelViewFixture.h"

namespace {

// One item of every kind, as capture and enrichment leave them.
std::vector<ClipItem> sampleItems(double now)
{
    // Ages grow down the list, so the first item is the newest. The hash is simply the item's own
    // id, which keeps the items distinct without hashing any content.
    auto make = [&](ItemKind kind, double age) {
        ClipItem i;
        i.id = ClipItem::makeID();
        i.kind = kind;
        i.createdAt = now - age;
        i.updatedAt = i.createdAt;
        i.contentHash = i.id;
        return i;
    };
    std::vector<ClipItem> items;
    auto text = make(ItemKind::text, 30);
    text.text = "Meeting moved to Thursday at 3pm, room 4.12. Bring the quarterly figures.";
    text.source.appName = "Mail";
    text.source.pageTitle = "  Team schedule  ";
    items.push_back(text);
    auto code = make(ItemKind::code, 200);
    code.text = "for (const auto& row : model.rows()) {\n    paint(row);\n}\n\nreturn rows.size();";
    code.metadata = {{"language", "c++"}};
    items.push_back(code);
    auto link = make(ItemKind::link, 900);
    link.text = "https://example.org/articles/clipboard-history";
    link.title = "Why a clipboard history saves the day";
    link.source.domain = "example.org";
    link.metadata = {{"siteName", "Example Journal"},
        {"description", "A short essay on copying, pasting and the things we lose in between."}};
    items.push_back(link);
    auto image = make(ItemKind::image, 4000);
    image.title = "Holiday.png";
    // Just facts about an image are given, with no picture data, so the views have to draw it
    // without.
    image.metadata = {{"width", "1920"}, {"height", "1080"}};
    image.byteSize = 2400000;
    items.push_back(image);
    auto shot = make(ItemKind::screenshot, 8000);
    shot.title = "Screenshot 2024-01-10";
    items.push_back(shot);
    auto file = make(ItemKind::file, 20000);
    file.fileName = "Quarterly report.pdf";
    file.byteSize = 532000;
    items.push_back(file);
    auto color = make(ItemKind::color, 90000);
    color.text = "#FF8000";
    items.push_back(color);
    auto app = make(ItemKind::app, 200000);
    app.fileName = "Text Editor";
    items.push_back(app);
    auto longText = make(ItemKind::text, 300000);
    // Runs to several thousand characters, well past the 1000 by which the render test tells this
    // item from the short text of the same kind.
    QString body;
    for (int i = 0; i < 120; ++i)
        body += QStringLiteral("Paragraph %1 of a long note that wraps across many lines of the card. ").arg(i);
    longText.text = body;
    items.push_back(longText);
    return items;
}

QImage render(PanelView& view, const Appearance& appearance)
{
    QImage image = ViewTesting::canvas(view.size(), appearance.isDark ? QColor(40, 44, 52) : QColor(200, 205, 214));
    QPainter painter(&image);
    // DrawChildren without DrawWindowBackground keeps the view's window background out, so the
    // canvas shows through wherever the panel is translucent or paints nothing.
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

} // namespace

TEST_F(PanelViewFixture, RendersEveryStateForPeopleToLookAt)
{
    // Comes before the samples are inserted, since the empty state needs an empty library.
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        const QString scheme = appearance.isDark ? "dark" : "light";
        makeView(appearance);
        ViewTesting::dump(render(*view, appearance), "panel", "empty-" + scheme);
        model->setQuery("zzz");
        settle();
        ViewTesting::dump(render(*view, appearance), "panel", "no-results-" + scheme);
        // Called by hand so that the next round starts with a new model and view. GoogleTest calls
        // it once more at the end, when both pointers are empty already.
        TearDown();
    }

    for (const ClipItem& item : sampleItems(now))
        store->insert(item);
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        const QString scheme = appearance.isDark ? "dark" : "light";
        makeView(appearance);
        view->resize(1080, 560);
        ViewTesting::dump(render(*view, appearance), "panel", "browsing-" + scheme);
        model->setQuery("the");
        settle();
        ViewTesting::dump(render(*view, appearance), "panel", "searching-" + scheme);
        model->setQuery("");
        settle();

        for (size_t i = 0; i < model->rows().size(); ++i) {
            // A copy, so that it stays valid while the selection and the preview change the model
            // below.
            const ClipItem item = model->rows()[i].item;
            // Two samples are plain text, and the suffix keeps the long one's pictures apart from
            // the short one's.
            const QString name = ItemKinds::toText(item.kind) + (item.text && item.text->size() > 1000 ? "-long" : "");
            model->select(item);
            model->setPreview(true);
            QApplication::processEvents();
            ASSERT_NE(view->previewPane(), nullptr) << name.toStdString();
            ViewTesting::dump(render(*view, appearance), "preview", "side-" + name + "-" + scheme);
            model->setExpandedPresentation(true);
            // Moves the manual clock by the whole delay, so what the pane put off for that long
            // falls due without a real wait.
            clock->advance(PreviewPane::fullTextDelay);
            QApplication::processEvents();
            // Needs an open preview, as the frame is dereferenced without a check.
            const QRectF card = *view->previewCardFrame();
            // The expanded card may reach past the view, which then grows to leave 32 beyond the
            // card's right and bottom edges. A card ending at x = 1200 makes the view 1232 wide;
            // one ending at 900 leaves it at 1080.
            view->resize(std::max(1080, int(card.right()) + 32), std::max(560, int(card.bottom()) + 32));
            QApplication::processEvents();
            ViewTesting::dump(render(*view, appearance), "preview", "expanded-" + name + "-" + scheme);
            // Closes the preview and restores the size, so that each item starts from the same
            // panel.
            model->setPreview(false);
            view->resize(1080, 560);
            QApplication::processEvents();
        }
        TearDown();
    }
}

namespace {

// The backdrop is the caller's choice, because drawing one view over black and then over white
// shows whether a spot lets it through.
QImage renderOver(PanelView& view, const QColor& backdrop)
{
    QImage image = ViewTesting::canvas(view.size(), backdrop);
    QPainter painter(&image);
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

} // namespace

TEST_F(PanelViewFixture, ColourProbesOfTheHighlightTheDimmingAndTheCardBackgrounds)
{
    addMany(4, "item", now - 10);
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        makeView(appearance);
        model->select(model->rows()[1].item);
        QApplication::processEvents();
        // A point inside the second row, the selected one, mapped from the list's viewport to the
        // view, since the picture is of the whole view.
        const QPoint highlight = list().viewport()->mapTo(view.get(), QPoint(14, int(list().entries()[1].rowTop + 18)));
        // Over black a translucent highlight would come out darker than its own colour, so this
        // also shows that it is opaque.
        EXPECT_TRUE(ViewTesting::near(renderOver(*view, Qt::black).pixelColor(highlight),
            appearance.selectedContentBackground))
            << appearance.isDark;

        // The side card lets the backdrop through; the expanded card does not.
        openSide();
        const QPoint inSide = view->previewPane()->geometry().topLeft() + QPoint(200, 300);
        EXPECT_NE(renderOver(*view, Qt::black).pixelColor(inSide), renderOver(*view, Qt::white).pixelColor(inSide));
        expand();
        const QPoint inExpanded = view->previewPane()->geometry().topLeft() + QPoint(200, 300);
        const QColor overBlack = renderOver(*view, Qt::black).pixelColor(inExpanded);
        EXPECT_EQ(overBlack, renderOver(*view, Qt::white).pixelColor(inExpanded));
        // The look's background may carry an alpha of its own, while the expanded card must show
        // the same colour without it.
        QColor opaque = appearance.windowBackground;
        opaque.setAlpha(255);
        EXPECT_TRUE(ViewTesting::near(overBlack, opaque)) << appearance.isDark;

        // The dimming darkens the list card by its opacity (the expanded card set aside to see it).
        const QPoint inList = view->listCardRect().topLeft().toPoint() + QPoint(400, 25);
        // Hidden directly and not through the model, which stays expanded, so the dimming remains
        // up for the first probe.
        view->previewPane()->hide();
        const QColor dimmed = renderOver(*view, Qt::white).pixelColor(inList);
        view->dimming().hide();
        const QColor plain = renderOver(*view, Qt::white).pixelColor(inList);
        // Dimming by an opacity of o leaves 1 - o of each channel. With o = 0.25, a red of 201
        // becomes 150.75; adding 0.5 before int() cuts off the fraction rounds that to 151.
        const double factor = 1 - dimmingOpacity(appearance);
        EXPECT_TRUE(ViewTesting::near(dimmed, QColor(int(plain.red() * factor + 0.5), int(plain.green() * factor + 0.5),
                                                  int(plain.blue() * factor + 0.5))))
            << appearance.isDark;
        TearDown();
    }
}

TEST_F(PanelViewFixture, RendersTheDetailsAndAFrameMidAnimationForPeopleToLookAt)
{
    for (const ClipItem& item : sampleItems(now))
        store->insert(item);
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        const QString scheme = appearance.isDark ? "dark" : "light";
        makeView(appearance);
        double t = 0;
        // The view reads t through a reference, so setting t moves the animation's time. t must
        // outlive the view, which TearDown() at the end of the round sees to.
        view->setAnimationClock([&t] { return t; });
        const auto image = std::find_if(model->rows().begin(), model->rows().end(),
            [](const PanelModel::Row& r) { return r.item.kind == ItemKind::image; });
        ASSERT_NE(image, model->rows().end());
        model->select(image->item);
        model->setPreview(true);
        QApplication::processEvents();
        view->previewPane()->setShowsDetails(true);
        QApplication::processEvents();
        ASSERT_NE(view->previewPane()->details(), nullptr);
        ViewTesting::dump(view->previewPane()->details()->grab().toImage(), "preview", "details-" + scheme);
        // The details are closed again so that they are not part of the animation's picture.
        view->previewPane()->setShowsDetails(false);

        // The spring has to be set before the change it is meant for, so this comes ahead of the
        // new presentation.
        view->animateNext(PresentationSpring::expand(), {});
        model->setExpandedPresentation(true);
        t = 0.08;
        // Draws the state at t = 0.08 at once, with no timer to wait for.
        view->stepAnimation();
        ViewTesting::dump(render(*view, appearance), "preview", "expanding-" + scheme);
        TearDown();
    }
}

namespace {

// When the spring has carried the presentation half of the way.
double halfWay(const PresentationSpring& spring)
{
    // Bisection over time: each round keeps the half in which progress passes 0.5. If the spring
    // is at 0.8 in the middle of a duration of 1, high drops to 0.5 and the search goes on in the
    // first half. It relies on progress being below 0.5 at the start and not below it at the end;
    // 60 halvings leave an interval far too small to matter.
    double low = 0, high = spring.duration();
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (spring.progress(mid) < 0.5 ? low : high) = mid;
    }
    return (low + high) / 2;
}

} // namespace

// The header, its hairline and the footer's trailing line fade out on collapse as they fade in on
// expansion; they used to vanish at the collapse's first frame, since painting tested the end state.
TEST_F(PanelViewFixture, TheExpandedCardsChromeFadesOutOnCollapse)
{
    add("Meeting moved to Thursday at 3pm", now - 30);
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        const QString scheme = appearance.isDark ? "dark" : "light";
        makeView(appearance);
        double t = 0;
        view->setAnimationClock([&t] { return t; });
        openSide();
        expand();
        const PresentationSpring spring = PresentationSpring::collapse();
        view->animateNext(spring, {});
        model->setExpandedPresentation(false);
        t = halfWay(spring);
        view->stepAnimation();
        // On the way back the chrome keeps what the spring has still to cover, so its strength is
        // one minus the progress.
        const double fade = 1 - spring.progress(t);
        // Confirms that the search did find the middle; the colours expected below are worked out
        // from this value.
        ASSERT_NEAR(fade, 0.5, 0.01);

        const QImage frame = render(*view, appearance);
        ViewTesting::dump(frame, "preview", "collapsing-half-way-" + scheme);
        PreviewPane& pane = *view->previewPane();
        const QRect card = pane.geometry();
        // The hairline under the header, over the card's fill just below it, at half its strength.
        const QPoint onHairline = card.topLeft() + QPoint(8, int(PreviewPaneLayout::headerHeight));
        // Read from the frame and not computed, because the card is in the middle of its change
        // and its fill has no fixed colour to compare with.
        const QColor fill = frame.pixelColor(onHairline + QPoint(0, 6));
        QColor separator = appearance.separator;
        // The fade multiplies the separator's own alpha: 0.1 at half strength becomes 0.05, which
        // is then blended over the fill.
        separator.setAlphaF(float(separator.alphaF() * fade));
        EXPECT_TRUE(ViewTesting::near(frame.pixelColor(onHairline), ViewTesting::composite(separator, fill), 2))
            << scheme.toStdString();
        // A faint line could pass the check above by its tolerance even if it were missing, so it
        // must also differ from the fill.
        EXPECT_NE(frame.pixelColor(onHairline), fill) << scheme.toStdString();
        // The header's title, and the key hints at the footer's end, are still drawn.
        EXPECT_TRUE(pane.headerText().isVisible()) << scheme.toStdString();
        const QRect header(card.left() + 20, card.top() + 8, card.width() - 40, 36);
        EXPECT_GT(ViewTesting::inkPixels(frame.copy(header), fill, 16), 40) << scheme.toStdString();
        // The button's geometry is relative to the pane, while the frame shows the whole view, so
        // the card's corner is added.
        const QRect details = pane.detailsButton().geometry().translated(card.topLeft());
        // Runs from the card's middle to 8 before the details button, which keeps the button's own
        // ink out of the count. For a card at x = 100 that is 600 wide, with the button at 660, it
        // starts at 400 and is 660 - 8 - 100 - 300 = 252 wide.
        const QRect trailing(card.left() + card.width() / 2, details.top(), details.left() - 8 - card.left() - card.width() / 2,
            details.height());
        EXPECT_GT(ViewTesting::inkPixels(frame.copy(trailing), fill, 16), 40) << scheme.toStdString();

        // At the end they are gone.
        t = spring.duration();
        view->stepAnimation();
        EXPECT_FALSE(view->isAnimating());
        const QImage end = render(*view, appearance);
        EXPECT_FALSE(pane.headerText().isVisible()) << scheme.toStdString();
        // Read again, since the pane has reached the side card's place and size by now and the
        // earlier rectangle no longer fits.
        const QRect side = pane.geometry();
        const QPoint onSideHairline = side.topLeft() + QPoint(8, int(PreviewPaneLayout::headerHeight));
        const QColor sideFill = end.pixelColor(onSideHairline + QPoint(0, 6));
        // Exact equality this time: no trace of the line may be left, not even one within near()'s
        // tolerance.
        EXPECT_EQ(end.pixelColor(onSideHairline), sideFill) << scheme.toStdString();
        const QRect sideDetails = pane.detailsButton().geometry().translated(side.topLeft());
        const QRect sideTrailing(side.left() + side.width() / 2, sideDetails.top(),
            sideDetails.left() - 8 - side.left() - side.width() / 2, sideDetails.height());
        EXPECT_EQ(ViewTesting::inkPixels(end.copy(sideTrailing), sideFill, 16), 0) << scheme.toStdString();
        TearDown();
    }
}

// While the library is repaired the panel says so, with the items kept so far: as its empty state until
// something is copied, then in the footer. The line goes when the repair ends.
TEST_F(PanelViewFixture, SaysWhileTheLibraryIsRepairedForPeopleToLookAt)
{
    const LibraryPaths damaged{dir.filePath("damaged")};
    DamagedLibrary::make(damaged, 1200, DamagedLibrary::Page::root);
    // The repair waits after its first batch until the views are drawn, and at the latest at the end.
    std::promise<void> release;
    // Shared, because the step callback keeps a copy of its own and may wait on it at several
    // steps; once the promise is set, later waits return at once.
    const std::shared_future<void> released = release.get_future().share();
    // Lets the repair go on exactly once, as a second set_value() would throw. The destructor
    // covers a test that leaves early through a failed ASSERT, which would otherwise keep the
    // repair waiting for good. It is declared after the promise, so it runs while the promise
    // still exists.
    struct Release {
        std::promise<void>& promise;
        bool done = false;
        void now() { if (!std::exchange(done, true)) promise.set_value(); }
        ~Release() { now(); }
    } releaser{release};
    std::optional<LibraryRecovery::Outcome> outcome;
    // The callback is what holds the repair: once 500 items are copied, it blocks until the test
    // releases it.
    store = LibraryRecovery::open(damaged, outcome, [released](LibraryRecovery::Step step, qint64 items) {
        if (step == LibraryRecovery::Step::copying && items >= 500)
            released.wait();
    });
    // This store takes the place of the fixture's, so the clock must be set again and the actions
    // built anew on it before a model is made.
    store->setClock([this] { return now; });
    actions = std::make_shared<FakePanelActions>(store);
    store->recoverFromDamage([&](const LibraryRecovery::Outcome& told) { outcome = told; });
    // From here on the repair stands still, so the exact number 500 in the messages below cannot
    // move on.
    ASSERT_TRUE(waitUntil([&] { return store->recoveredSoFar() >= 500; }, 30000));
    // The empty state's title and hint joined into one line, as the footer and the search's hint
    // show it.
    const QString line = "Repairing your library… 500 items kept so far";

    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        const QString scheme = appearance.isDark ? "dark" : "light";
        makeView(appearance);
        // makeView() shows the widget but does not tell the model, so this is done here before the
        // repair's count is read.
        model->setPanelShown(true);
        settle();
        EXPECT_EQ(model->repairing(), 500);
        EXPECT_TRUE(view->listCard().showsEmptyState());
        EXPECT_EQ(PanelEmptyState::title(false, model->repairing()), "Repairing your library…");
        EXPECT_EQ(PanelEmptyState::hint(false, model->repairing()), "500 items kept so far");
        ViewTesting::dump(render(*view, appearance), "panel", "repairing-empty-" + scheme);
        // A search finds nothing meanwhile, and says why (the footer is not shown with no rows).
        model->setQuery("pd");
        settle();
        EXPECT_TRUE(view->listCard().isSearching());
        EXPECT_EQ(PanelEmptyState::title(true, model->repairing()), "No results");
        EXPECT_EQ(PanelEmptyState::hint(true, model->repairing()), line);
        ViewTesting::dump(render(*view, appearance), "panel", "repairing-search-" + scheme);
        TearDown();
    }
    // One new item gives the list a row, so the empty state gives way and the message moves to the
    // footer.
    add("copied during the repair", now - 10);
    for (const Appearance& appearance : {Appearance::light(), Appearance::dark()}) {
        const QString scheme = appearance.isDark ? "dark" : "light";
        makeView(appearance);
        model->setPanelShown(true);
        settle();
        ASSERT_FALSE(view->listCard().showsEmptyState());
        EXPECT_EQ(PanelFooter::state(*model).notice, line);
        ViewTesting::dump(render(*view, appearance), "panel", "repairing-footer-" + scheme);
        // A paste's notice takes the line while it is up.
        model->setNotice(PanelModel::copiedOnlyNotice());
        EXPECT_EQ(PanelFooter::state(*model).notice, PanelModel::copiedOnlyNotice());
        // Cleared again so that the paste's notice ends with this round.
        model->setNotice(std::nullopt);
        TearDown();
    }
    makeView();
    model->setPanelShown(true);
    // Released with a shown panel in place, so that the model can be seen to drop the message and
    // take in the repaired items.
    releaser.now();
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    // An outcome alone does not mean success; it must also carry no failure.
    EXPECT_EQ(outcome->failure, std::nullopt);
    // The 1200 items of the damaged library and the one copied during the repair.
    EXPECT_EQ(store->count(), 1201);
    // settle() runs inside the condition, so the model's pending work and the events go on while
    // the test waits. More than one item means that repaired ones have joined the copied one.
    EXPECT_TRUE(waitUntil([&] { settle(); return model->items().size() > 1; }, 10000)) << model->items().size();
    // The end of the repair is told by no value at all and not by a count of zero, and the
    // footer's line goes with it.
    EXPECT_EQ(model->repairing(), std::nullopt);
    EXPECT_EQ(PanelFooter::state(*model).notice, std::nullopt);
}
