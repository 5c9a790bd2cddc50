/*
 * Runs one real preview card on its own and reads back its layers, text, footer, buttons and
 * finally its rendered pixels. The fixture's show builds an input, sizes the card, applies the
 * input and runs the event loop, so a second call updates the same card. Tests lean on that
 * history, since a card that becomes expanded behaves differently from one created expanded.
 * Delays run on a manual clock that the test advances, and ages are taken from a fixed present of
 * 1030. The scroller test finds the thumb by its colour in an image and drags it with simulated
 * mouse events.
 */
#include <QApplication>
#include <QFontInfo>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "Panel/Views/LinkPreviewView.h"
#include "Panel/Views/LongTextView.h"
#include "Panel/Views/OpenButton.h"
#include "Panel/Views/PreviewContentArea.h"
#include "Panel/Views/PreviewDetails.h"
#include "Platform/Fonts.h"
#include "Panel/PreviewDiagnostics.h"
#include "Panel/Views/PreviewPane.h"
#include "Panel/Views/SelectableText.h"
#include "Panel/Views/ThumbnailView.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

namespace {

using Layer = PreviewContent::Layer;

ClipItem item(ItemKind kind, std::optional<QString> text = std::nullopt)
{
    ClipItem i;
    i.id = ClipItem::makeID();
    i.kind = kind;
    i.text = std::move(text);
    // With the present fixed at 1030 the item is 30 seconds old, which the footer calls "Just
    // now".
    i.createdAt = 1000;
    return i;
}

// Repeats a phrase of 26 characters and cuts it to the exact length. There is no line feed in it,
// so length alone sends the result to the long text layer.
QString longText(int characters)
{
    QString text;
    while (text.size() < characters)
        text += QStringLiteral("words in a long paragraph ");
    return text.left(characters);
}

struct PreviewPaneTest : ::testing::Test {
    ViewTesting::PinnedFonts fonts;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::vector<std::optional<QUrl>> opened;
    int reveals = 0;
    // Declared last because its initializer uses clock and its callbacks write to opened and
    // reveals. Members are built in the order of declaration and destroyed in reverse, so those
    // outlive the card.
    PreviewPane pane{[this](const std::optional<QUrl>& app) { opened.push_back(app); }, [this] { ++reveals; }, nullptr,
        clock, [] { return 1030.0; }};

    void show(const ClipItem& shown, bool expanded = false, std::optional<QString> notice = std::nullopt,
        std::optional<OpenOptions> options = std::nullopt)
    {
        PreviewPane::Input input;
        input.item = shown;
        input.isExpanded = expanded;
        input.notice = std::move(notice);
        // Has to agree with the size given to resize below, as the text wraps at the card's width
        // less its insets.
        input.cardWidth = expanded ? 600 : 420;
        input.openOptions = std::move(options);
        pane.resize(expanded ? QSize(600, 520) : QSize(420, 456));
        pane.apply(input);
        // The first input is applied while the card is still hidden; later calls update it in
        // place.
        if (!pane.isVisible())
            pane.show();
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(PreviewPaneTest, OneVisibleLayerAndTheHiddenOnesGetNothing)
{
    // The test creates none of the files named here; it looks at which paths reach which layer,
    // not at loaded pictures.
    auto image = item(ItemKind::image);
    image.thumbnailPath = "Thumbnails/ab/abc.png";
    image.blobPath = "Blobs/ab/abc.png";
    auto link = item(ItemKind::link, QString("https://a.example/x"));
    link.thumbnailPath = "Thumbnails/cd/banner.png";
    link.metadata = {{"faviconPath", "Icons/site.png"}};
    const struct { ClipItem item; Layer layer; } table[] = {
        {item(ItemKind::text, QString("short")), Layer::plainText},
        {item(ItemKind::code, longText(3000)), Layer::longText},
        {link, Layer::link},
        {image, Layer::thumbnail},
        {item(ItemKind::color, QString("not a colour")), Layer::swatch},
        {item(ItemKind::file), Layer::symbol},
        {item(ItemKind::app), Layer::symbol},
    };
    // One card goes through the whole table, so every row after the first also checks that the
    // layer before it was emptied.
    for (const auto& r : table) {
        show(r.item);
        PreviewContentArea& area = pane.content();
        const QString kind = ItemKinds::toText(r.item.kind);
        EXPECT_EQ(area.visibleLayer(), r.layer) << kind.toStdString();
        // The swatch and the symbol are not in this list. For their rows the comparison is false
        // four times, so all four widgets must be hidden.
        for (Layer layer : {Layer::plainText, Layer::longText, Layer::link, Layer::thumbnail}) {
            EXPECT_EQ(area.layerWidget(layer)->isVisible(), layer == r.layer) << kind.toStdString();
        }
        if (r.layer != Layer::plainText) {
            EXPECT_EQ(area.plainText().text(), "") << kind.toStdString();
        }
        if (r.layer != Layer::longText) {
            EXPECT_EQ(area.longText().text(), "") << kind.toStdString();
        }
        EXPECT_EQ(area.linkPreview().preview().isVisible, r.layer == Layer::link) << kind.toStdString();
        if (r.layer != Layer::thumbnail) {
            EXPECT_FALSE(area.thumbnail().path()) << kind.toStdString();
        }
        if (r.item.kind == ItemKind::color) {
            // A text that cannot be read as a colour gives a middle grey instead of an empty
            // swatch.
            EXPECT_EQ(area.colorValue(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        } else {
            // Full transparency stands for "no colour", so a swatch left from an earlier item
            // would show up here.
            EXPECT_EQ(area.colorValue().alpha(), 0) << kind.toStdString();
        }
    }
}

TEST_F(PreviewPaneTest, CodeIsMonospacedInBothTextLayersAndWrapsAtTheCardLessItsInsets)
{
    show(item(ItemKind::code, QString("int x = 1;")));
    EXPECT_TRUE(QFontInfo(pane.content().plainText().textStyle().font).fixedPitch());
    show(item(ItemKind::code, longText(2000)));
    EXPECT_TRUE(QFontInfo(pane.content().longText().currentFont()).fixedPitch());
    EXPECT_EQ(pane.content().longText().wrapWidth(), 388);
    show(item(ItemKind::text, longText(2000)), true);
    EXPECT_FALSE(QFontInfo(pane.content().longText().currentFont()).fixedPitch());
    EXPECT_EQ(pane.content().longText().wrapWidth(), 560);
    // 73 is the header's 52, its hairline and the inset of 20; 51 is the footer and its hairline.
    // The content is 520 - 51 - 20 - 73 = 376 high.
    EXPECT_EQ(pane.content().geometry(), QRect(20, 73, 560, 520 - 51 - 20 - 73));
}

TEST_F(PreviewPaneTest, FullTextFollowsEachExpansionAfterItsDelay)
{
    const auto text = item(ItemKind::text, longText(250000));
    const auto capped = [this] { return pane.content().longText().text().size(); };
    // The card must be seen collapsed first, since the wait for the full text starts when a shown
    // card becomes expanded.
    show(text);
    // The 2 is the line feed and the ellipsis added to a cut text. The phrase is plain Latin, so
    // one character is one unit of size().
    EXPECT_EQ(capped(), 4096 + 2);

    show(text, true);                  // expand at 0
    clock->advance(0.2);
    show(text, false);                 // collapse at 0.2
    clock->advance(0.1);
    show(text, true);                  // expand again at 0.3
    clock->advance(0.06);              // 0.36: the first wait would have ended; it was cancelled
    EXPECT_FALSE(pane.showsFullText());
    EXPECT_EQ(capped(), 4096 + 2);
    clock->advance(0.29);              // 0.65: 0.35 after the second expansion
    EXPECT_TRUE(pane.showsFullText());
    EXPECT_EQ(capped(), 200000 + 2);

    // The permission for the full text belongs to the expansion and not to the item, so a change
    // of item starts no new wait.
    show(item(ItemKind::text, longText(250000)), true); // a new item while expanded: the large cap at once
    EXPECT_EQ(capped(), 200000 + 2);
    // Collapsing withdraws the permission at once, without a delay, and the text is cut at the
    // small cap again.
    show(text, false);
    EXPECT_FALSE(pane.showsFullText());
    EXPECT_EQ(capped(), 4096 + 2);
}

TEST_F(PreviewPaneTest, ACardCreatedExpandedKeepsTheSmallCap)
{
    // The very first input is already expanded, so there is no change from collapsed to start the
    // wait. One second is well past the 0.35 it would take.
    show(item(ItemKind::text, longText(10000)), true);
    clock->advance(1);
    EXPECT_FALSE(pane.showsFullText());
    EXPECT_EQ(pane.content().longText().text().size(), 4096 + 2);
}

TEST_F(PreviewPaneTest, ANewTextScrollsToTheTopAndANoticeKeepsTheScroll)
{
    const auto first = item(ItemKind::text, longText(3000));
    show(first, true);
    LongTextView& view = pane.content().longText();
    // The text is laid out in slices. Finishing them first makes the height final, so that
    // position 120 exists and no later slice can shift it.
    while (!view.isLayoutComplete())
        view.layOutSlice();
    view.setScrollPosition(120);
    // Same item and same text with just the notice changed, so the text must not be set afresh,
    // which could lose the reader's place.
    show(first, true, QString("Copied only"));
    EXPECT_EQ(view.scrollPosition(), 120);
    // 3000 characters end in "words in a" and 3005 in "words in a long". A length of 3001 would
    // add just the blank after "a", which leaves the visible words the same.
    show(item(ItemKind::text, longText(3005)), true); // other words: a trailing blank is not shown
    EXPECT_EQ(view.scrollPosition(), 0);
}

TEST_F(PreviewPaneTest, TheTrailingLineIsTheNoticeOrTheHintsOnTheExpandedCardOnly)
{
    const auto text = item(ItemKind::text, QString("hello"));
    // The side card drops a notice even when the input carries one, and shows no key hints either.
    show(text, false, QString("ignored"));
    EXPECT_FALSE(pane.trailingNotice());
    EXPECT_TRUE(pane.trailingHints().empty());
    show(text, true);
    const auto hints = pane.trailingHints();
    ASSERT_EQ(hints.size(), 3u);
    EXPECT_EQ(hints[0], (KeyHint{"Space", "Back"}));
    EXPECT_EQ(hints[1], (KeyHint{"Ctrl+C", "Copy"}));
    EXPECT_EQ(hints[2].label, "Paste");
    // The notice takes the place of the hints; the two are not shown together.
    show(text, true, QString("Copied to the clipboard"));
    EXPECT_EQ(pane.trailingNotice(), QString("Copied to the clipboard"));
    EXPECT_TRUE(pane.trailingHints().empty());
    // The button is a square of 28, inset 20 from the right and centred in the footer of 50, whose
    // middle is 25 above the card's bottom: left 552, top 481.
    EXPECT_EQ(pane.footerLayout().detailsButton, QRectF(600 - 20 - 28, 520 - 25 - 14, 28, 28));
}

TEST_F(PreviewPaneTest, FooterTitleSizesAndAge)
{
    auto titled = item(ItemKind::text, QString("x"));
    // The blanks at both ends must be gone in the footer.
    titled.source.pageTitle = "  Page  ";
    show(titled);
    EXPECT_EQ(pane.footerTitle(), QString("Page"));
    EXPECT_EQ(pane.kindAndAge(), QString::fromUtf8("Text · Just now"));
    ASSERT_TRUE(pane.footerLayout().title);
    auto untitled = item(ItemKind::text, QString("x"));
    // Exactly an hour before the fixed present. The item has text but no page title, so the footer
    // must leave the title out rather than borrow the text.
    untitled.createdAt = 1030 - 3600;
    show(untitled);
    EXPECT_FALSE(pane.footerLayout().title);
    EXPECT_EQ(pane.kindAndAge(), QString::fromUtf8("Text · 1 hour ago"));
}

TEST_F(PreviewPaneTest, TheFooterKeepsKindAndAgeWholeAndItsGapBeforeTheTrailingElements)
{
    // Spacing 12, flexible space of at least 8, spacing 12.
    const double gap = 12 + 8 + 12;
    const auto text = item(ItemKind::text, QString("x"));
    const struct {
        const char* label;
        bool expanded;
        std::optional<QString> notice;
    } cases[] = {
        {"a long notice", true, QString(126, QLatin1Char('n'))},
        {"a short notice", true, QString("Pinned")},
        {"the key hints", true, std::nullopt},
        {"the side card", false, std::nullopt},
    };
    for (const auto& c : cases) {
        show(text, c.expanded, c.notice);
        const auto l = pane.footerLayout();
        // Finds the left edge of the first trailing element: the notice if there is one, else the
        // first hint, else the details button.
        double trailing = l.detailsButton.left();
        if (l.notice)
            trailing = l.notice->left();
        else if (!l.hints.empty())
            trailing = l.hints.front().second.left();
        const double natural = QFontMetricsF(Fonts::ui(12)).horizontalAdvance(pane.kindAndAge());
        // Rounding down allows for a fraction of a pixel lost in the layout without letting a
        // letter be cut.
        EXPECT_GE(l.kindAndAge.width(), std::floor(natural)) << c.label; // drawn whole, not elided
        // Measured from the text's natural width and, below, from the laid out rectangle. A
        // rectangle that is too narrow could pass the second check while the drawn words ran into
        // the gap.
        EXPECT_GE(trailing - l.kindAndAge.left() - std::ceil(natural), gap) << c.label;
        EXPECT_GE(trailing - l.kindAndAge.right(), gap) << c.label;
    }
}

TEST_F(PreviewPaneTest, TheOpenButtonOnlyWithOptionsAndItsMenu)
{
    const auto file = item(ItemKind::file);
    show(file, true);
    EXPECT_EQ(pane.openButton(), nullptr);

    // The desktop files do not exist, so no application name can be read from them and the titles
    // fall back to the file name without its ending.
    const QUrl primary = QUrl::fromLocalFile("/nonexistent/org.example.Viewer.desktop");
    const QUrl other = QUrl::fromLocalFile("/nonexistent/org.example.Editor.desktop");
    show(file, true, std::nullopt, OpenOptions{primary, {}, false, false});
    OpenButton* button = pane.openButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->title(), "Open in org.example.Viewer");
    EXPECT_FALSE(button->hasMenu());
    EXPECT_EQ(button->rightPadding(), 12);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->mainRect().center().toPoint());
    ASSERT_EQ(opened.size(), 1u);
    // The main part passes no URL, which leaves the primary choice to the receiver; a menu entry
    // passes its own URL.
    EXPECT_EQ(opened[0], std::nullopt);

    // Either another application or the permission to reveal the file adds to the menu. The same
    // button object is updated, so the pointer taken above stays in use.
    show(file, true, std::nullopt, OpenOptions{primary, {other}, false, true});
    EXPECT_TRUE(button->hasMenu());
    EXPECT_EQ(button->rightPadding(), 8);
    // The menu is built but not opened, so its actions can be triggered without a popup waiting
    // for input.
    QMenu* menu = button->buildMenu();
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "org.example.Editor");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Show in File Manager");
    actions[0]->trigger();
    actions[2]->trigger();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], other);
    EXPECT_EQ(reveals, 1);

    show(file, false);
    // openButton() now gives null, yet the old pointer is read on the next line: the button has to
    // be hidden and not destroyed.
    EXPECT_EQ(pane.openButton(), nullptr);
    EXPECT_FALSE(button->isVisible());
}

TEST_F(PreviewPaneTest, ASelectionChangeClosesTheDetailsAndExpandingDoesNot)
{
    auto image = item(ItemKind::image);
    image.metadata = {{"width", "1920"}, {"height", "1080"}};
    show(image);
    QTest::mouseClick(&pane.detailsButton(), Qt::LeftButton);
    ASSERT_TRUE(pane.showsDetails());
    ASSERT_NE(pane.details(), nullptr);
    EXPECT_TRUE(pane.details()->isVisible());
    EXPECT_EQ(pane.details()->width(), 260);
    // The width and the height come from two metadata entries and are joined into one row.
    EXPECT_EQ(pane.details()->rows()[1].value, QString::fromUtf8("1920 × 1080"));

    // Expanding and collapsing keep the same item, so the details stay open; the item with a new
    // ID below closes them.
    show(image, true);
    EXPECT_TRUE(pane.showsDetails());
    show(image, false);
    EXPECT_TRUE(pane.showsDetails());
    show(item(ItemKind::text, QString("another")));
    EXPECT_FALSE(pane.showsDetails());
    EXPECT_FALSE(pane.details()->isVisible());

    // Closing the popover by itself (a click elsewhere) clears the flag too.
    QTest::mouseClick(&pane.detailsButton(), Qt::LeftButton);
    ASSERT_TRUE(pane.showsDetails());
    // Hides the popover without going through the card, so the card must notice it. If the flag
    // stayed set, the next press of the button would close what is already closed.
    pane.details()->hide();
    EXPECT_FALSE(pane.showsDetails());
}

TEST_F(PreviewPaneTest, TheProbeSeesEachBuildOfTheCardForItsItem)
{
    // The diagnostics are shared by the whole process. The list is cleared before and after, and
    // recording is switched off at the end, so that other tests are not affected.
    PreviewDiagnostics::setEnabled(true);
    PreviewDiagnostics::renderLatencies().clear();
    const auto shown = item(ItemKind::text, QString("probe"));
    PreviewDiagnostics::mark(shown.id);
    // Building the card for another item must not answer the mark; it stays pending until the
    // marked item is shown.
    show(item(ItemKind::text, QString("other")));
    EXPECT_TRUE(PreviewDiagnostics::pending());
    show(shown);
    EXPECT_FALSE(PreviewDiagnostics::pending());
    EXPECT_EQ(PreviewDiagnostics::renderLatencies().size(), 1u);
    PreviewDiagnostics::renderLatencies().clear();
    PreviewDiagnostics::setEnabled(false);
}

TEST_F(PreviewPaneTest, ItemTextIsShownAsTheCharactersItHolds)
{
    const QString markup = QStringLiteral("<b>x</b><img src=\"file:///tmp/a.png\">");
    show(item(ItemKind::text, markup));
    EXPECT_EQ(pane.content().plainText().text(), markup);
    auto titled = item(ItemKind::text, markup);
    titled.source.pageTitle = markup;
    show(titled, true);
    // The header takes the page title, so the same markup is checked on a second path to the
    // screen.
    EXPECT_EQ(pane.headerText().text(), markup);
}

TEST_F(PreviewPaneTest, APictureAsksForItsPayloadOnlyOnTheExpandedCard)
{
    auto image = item(ItemKind::screenshot);
    image.thumbnailPath = "Thumbnails/ab/abc.png";
    image.blobPath = "Blobs/ab/abc.png";
    show(image);
    EXPECT_EQ(pane.content().thumbnail().path(), image.thumbnailPath);
    // The small card makes do with the thumbnail; the larger payload is asked for when the card is
    // expanded.
    EXPECT_EQ(pane.content().thumbnail().detailPath(), std::nullopt);
    show(image, true);
    EXPECT_EQ(pane.content().thumbnail().detailPath(), image.blobPath);
}

namespace {

// The long-text scroller's thumb in a render of the card: the columns, right of the text's middle, that
// hold a vertical run of the thumb's colour longer than any glyph's.
std::optional<QRect> scrollerThumb(const QImage& image, const QRect& content, const QColor& thumbColour)
{
    std::optional<QRect> thumb;
    for (int x = content.center().x(); x < image.width(); ++x) {
        int run = 0;
        // Goes one row past the bottom so that a run reaching the last row is closed too. The
        // first test below keeps that extra row from being read as a pixel.
        for (int y = content.top(); y <= content.bottom() + 1; ++y) {
            if (y <= content.bottom() && ViewTesting::near(image.pixelColor(x, y), thumbColour, 4)) {
                ++run;
                continue;
            }
            if (run >= 20) {
                // y is the first row after the run. If rows 80 to 109 match, the run is 30 at y =
                // 110 and the column starts at 80.
                const QRect column(x, y - run, 1, run);
                thumb = thumb ? thumb->united(column) : column;
            }
            run = 0;
        }
    }
    // Empty when no column held a long enough run, which is how the test sees that no scroller is
    // drawn.
    return thumb;
}

QImage renderCard(PreviewPane& pane, const QColor& backdrop)
{
    QImage image = ViewTesting::canvas(pane.size(), backdrop);
    QPainter painter(&image);
    // Draws the children without the window background, so the backdrop stays visible wherever the
    // card paints nothing.
    pane.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Presses, moves and releases the left button at points of the card, on whatever is under them.
void dragOnCard(PreviewPane& pane, QPoint from, QPoint to)
{
    // childAt gives null where no child lies, and the card itself then takes the press.
    QWidget* target = pane.childAt(from) ? pane.childAt(from) : &pane;
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(&pane, from));
    const QPointF at = target->mapFrom(&pane, to);
    // A move is caused by no button but has to list the left one as held, or it would not count as
    // a drag. It goes to the widget that was pressed even when the point lies outside it, as Qt
    // does while a button is down.
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, at.toPoint());
}

} // namespace

// The scroller of a long text sits in the card's inset beside the text, not over its last column, and
// drags: it used to be a painted bar over the text that the mouse could not take hold of.
TEST_F(PreviewPaneTest, TheLongTextScrollerSitsBesideTheTextAndDrags)
{
    const Appearance look = Appearance::light();
    pane.setAppearance(look);
    show(item(ItemKind::text, longText(6000)), true);
    LongTextView& view = pane.content().longText();
    // Runs until no slice is left, so the scroll range and the thumb's height are final before
    // they are measured.
    while (view.layOutSlice()) {
    }
    const QRect content = pane.content().geometry();
    // Sampled in the inset of 20 to the left of the text, where nothing but the card's own fill is
    // drawn.
    const QColor fill = renderCard(pane, Qt::white).pixelColor(content.left() - 10, content.center().y());
    // The colour to look for: the primary text colour at 30% of its opacity, laid over the fill to
    // give the opaque colour a pixel will have.
    QColor thumbColour = look.level(Appearance::Level::Primary);
    thumbColour.setAlphaF(0.3f * thumbColour.alphaF());
    thumbColour = ViewTesting::composite(thumbColour, fill);

    // A selection over two lines, for people to look at with the scroller.
    dragOnCard(pane, content.topLeft() + QPoint(60, 24), content.topLeft() + QPoint(300, 40));
    // Kept for later: a drag on the scroller must leave this selection as it is.
    const QString selected = view.selectedText();
    ASSERT_FALSE(selected.isEmpty());
    const QImage image = renderCard(pane, Qt::white);
    ViewTesting::dump(image, "preview", "expanded-long-text-scroller-light");
    const auto thumb = scrollerThumb(image, content, thumbColour);
    ASSERT_TRUE(thumb);
    EXPECT_GT(thumb->left(), content.right()) << "the thumb lies over the text";
    EXPECT_LT(thumb->right(), pane.width() - 1);
    // Nothing but the thumb in its columns: no text under it.
    for (int x = thumb->left(); x <= thumb->right(); ++x)
        for (int y = content.top(); y <= content.bottom(); ++y)
            if (y < thumb->top() - 2 || y > thumb->bottom() + 2) {
                // The 2 rows left out above and below the thumb allow for its softened ends.
                ASSERT_TRUE(ViewTesting::near(image.pixelColor(x, y), fill, 2)) << x << ", " << y;
            }

    // Dragging the thumb moves the text in proportion: the track is the content's height less 2 at each end.
    const int range = view.verticalScrollBar()->maximum();
    // The text must be several screens' worth of movement long, or the proportions below would
    // drown in rounding.
    ASSERT_GT(range, 400);
    const double track = content.height() - 4;
    // The thumb's top can move by the track less the thumb's own height, and that distance stands
    // for the whole scroll range.
    const double travel = track - thumb->height();
    dragOnCard(pane, thumb->center(), thumb->center() + QPoint(0, 60));
    // With a track of 372, a thumb of 72 would travel 300; over a range of 900, a drag of 60 then
    // scrolls 60 × 900 / 300 = 180. The margin of 3% plus 2 covers the thumb's height being read
    // from whole pixels.
    EXPECT_NEAR(view.scrollPosition(), 60 * range / travel, 0.03 * 60 * range / travel + 2);
    EXPECT_GT(view.textLayout().lineAt(view.scrollPosition()), 5);
    EXPECT_EQ(view.selectedText(), selected) << "a drag on the scroller selects nothing";

    // A press on the track below the thumb pages down by the view's height.
    const int before = view.scrollPosition();
    // The thumb was measured before the drag and now sits 60 lower; 30 more puts the press on the
    // bare track below it.
    const QPoint belowThumb(thumb->center().x(), thumb->bottom() + 60 + 30);
    ASSERT_LT(belowThumb.y(), content.bottom());
    QWidget* target = pane.childAt(belowThumb) ? pane.childAt(belowThumb) : &pane;
    QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(&pane, belowThumb));
    QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(&pane, belowThumb));
    // A page near the end stops at the range's maximum.
    EXPECT_EQ(view.scrollPosition(), std::min(range, before + view.viewport()->height()));

    // A Shift press jumps: the thumb's middle comes under the pointer.
    const QPoint middle(thumb->center().x(), content.center().y());
    // Looked up again for the new point, as another widget could lie under it.
    target = pane.childAt(middle) ? pane.childAt(middle) : &pane;
    QTest::mousePress(target, Qt::LeftButton, Qt::ShiftModifier, target->mapFrom(&pane, middle));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::ShiftModifier, target->mapFrom(&pane, middle));
    // The thumb's wanted top, measured from the track's start 2 below the content's top, as a
    // share of the travel. With a thumb of 72 and a middle at 260 that is 260 - 36 - 73 - 2 = 149
    // of 300, about half the range.
    const double jumped = (middle.y() - thumb->height() / 2.0 - content.top() - 2) / travel * range;
    EXPECT_NEAR(view.scrollPosition(), jumped, 0.03 * jumped + 2);

    // A long text that fits shows no scroller.
    show(item(ItemKind::text, QStringLiteral("Two short paragraphs.\n\nThat fit.")), true);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(scrollerThumb(renderCard(pane, Qt::white), content, thumbColour));
}
