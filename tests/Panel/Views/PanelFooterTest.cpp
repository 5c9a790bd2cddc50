/*
 * Checks what the panel's footer says, where it puts it and how it looks. The words come from
 * footerHints and countText, the rectangles from PanelFooter::layout and the pixels from
 * paintFooter; layout and painting take a plain PanelFooter::State, so these parts are tested
 * without a model. The fixture tests at the end read such a state from a live PanelModel and pass
 * its fields to the same functions. A state is a value, so it has to be read again after the model
 * changes.
 */
#include <QPainter>
#include <gtest/gtest.h>

#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/PanelFooter.h"
#include "Panel/PanelModelFixture.h"
#include "Support/QtPrinters.h"
#include "Support/ViewTesting.h"

using PanelFooter::countText;
using PanelFooter::footerHints;

namespace {

// One string for the whole row of hints, so a comparison covers their order as well as their
// words.
QString joined(const std::vector<KeyHint>& hints)
{
    QStringList parts;
    for (const KeyHint& h : hints)
        parts << h.key + " " + h.label;
    return parts.join(" · ");
}

// The arguments are not in the order of State's members: notice and query come last here, so that
// the tables can leave them out.
PanelFooter::State state(PreviewPresentation p, bool typing, bool useful, size_t count = 37,
    std::optional<QString> notice = {}, QString query = {})
{
    // Filled by position, so this order must follow State's members; the notice goes first.
    return {notice, p, typing, useful, count, query};
}

QImage render(const PanelFooter::State& s, const Appearance& a)
{
    QImage image = ViewTesting::canvas(QSize(580, 26), a.windowBackground, 2.0);
    QPainter p(&image);
    PanelFooter::paintFooter(p, QRectF(0, 0, 580, 26), s, a);
    return image;
}

} // namespace

TEST(PanelFooter, HintsFollowThePreviewAndTyping)
{
    using P = PreviewPresentation;
    // In the two closed rows typing and usefulness change nothing. With a preview open, typing
    // swaps Space for Ctrl+Y and drops the Back hint, and the Expand hint goes when expanding is
    // of no use.
    const struct { P presentation; bool typing, useful; const char* expected; } table[] = {
        {P::closed, true, true, "→ Preview · ↑↓ Navigate · ↵ Paste"},
        {P::closed, false, false, "→ Preview · ↑↓ Navigate · ↵ Paste"},
        {P::side, false, true, "Space Expand · ← Back · ↑↓ Navigate · ↵ Paste"},
        {P::side, false, false, "← Back · ↑↓ Navigate · ↵ Paste"},
        {P::side, true, true, "Ctrl+Y Expand · ↑↓ Navigate · ↵ Paste"},
        {P::side, true, false, "↑↓ Navigate · ↵ Paste"},
        {P::expanded, false, true, "Space Expand · ← Back · ↑↓ Navigate · ↵ Paste"},
        {P::expanded, true, true, "Ctrl+Y Expand · ↑↓ Navigate · ↵ Paste"},
    };
    for (const auto& r : table) {
        EXPECT_EQ(joined(footerHints(r.presentation, r.typing, r.useful)), QString::fromUtf8(r.expected));
        // A notice replaces every hint in each of these states.
        const PanelFooter::Layout l = PanelFooter::layout(QRectF(0, 0, 580, 26),
            state(r.presentation, r.typing, r.useful, 37, QString("Copied — press Ctrl+V where you want it")));
        EXPECT_TRUE(l.hints.empty());
        EXPECT_TRUE(l.notice);
    }
}

TEST(PanelFooter, CountText)
{
    // A count of zero gives no text, with or without a query. A query of nothing but whitespace
    // counts as none: three spaces give "1 item", while " a " gives "2 found". Large numbers get
    // no grouping, as 12345 shows.
    const struct { size_t n; const char* query; const char* expected; } table[] = {
        {0, "", ""}, {0, "abc", ""}, {1, "", "1 item"}, {1, "abc", "1 found"}, {37, "", "37 items"},
        {1, "   ", "1 item"}, {1, "\n\t", "1 item"}, {12345, "", "12345 items"}, {2, " a ", "2 found"},
    };
    for (const auto& r : table)
        EXPECT_EQ(countText(r.n, QString::fromUtf8(r.query)), QString::fromUtf8(r.expected)) << r.n << " " << r.query;
}

TEST(PanelFooter, LayoutPadsSpacesAndKeepsTheCountInPlace)
{
    ViewTesting::PinnedFonts fonts;
    const QRectF footer(0, 0, 580, 26);
    const PanelFooter::Layout closed = PanelFooter::layout(footer, state(PreviewPresentation::closed, true, false));
    ASSERT_EQ(closed.hints.size(), 3u);
    // The row is padded by 16 at both ends with 14 between hints, so the count must end at 564.
    // Its middle lies at 13, half of the footer's 26.
    EXPECT_EQ(closed.hints[0].second.left(), 16);
    EXPECT_NEAR(closed.hints[1].second.left(), closed.hints[0].second.right() + 14, 1e-9);
    EXPECT_NEAR(closed.count.right(), 580 - 16, 1e-9);
    EXPECT_NEAR(closed.count.center().y(), 13, 0.5);

    // A 500-character notice stays on one line left of the count, which keeps its place.
    const PanelFooter::Layout notice = PanelFooter::layout(footer,
        state(PreviewPresentation::side, false, true, 37, QString(500, 'n')));
    ASSERT_TRUE(notice.notice);
    // Both states count 37 items, so the rectangles can be compared as a whole: what stands on the
    // left must not move the count.
    EXPECT_EQ(notice.count, closed.count);
    // Even at this length at least 12 pixels stay free between the notice and the count.
    EXPECT_LE(notice.notice->right(), notice.count.left() - 12);
    EXPECT_LE(notice.notice->height(), 26);

    // Equal-width digits: counts of as many digits take the same width.
    const QFont caption = panelCaptionFont();
    // Where digits have widths of their own, 1 and 8 tend to differ, so this pair would show it.
    // With equal widths the count does not jump as the numbers change.
    EXPECT_EQ(PanelFooter::tabularWidth("11 items", caption), PanelFooter::tabularWidth("88 items", caption));
}

TEST(PanelFooter, KeyHintKeyIsTertiaryMediumAndTheLabelSecondary)
{
    ViewTesting::PinnedFonts fonts;
    EXPECT_EQ(KeyHint::keyFont().weight(), QFont::Medium);
    EXPECT_EQ(KeyHint::keyFont().pixelSize(), 11);
    EXPECT_EQ(KeyHint::labelFont().pixelSize(), 11);
    const KeyHint hint{"↵", "Paste"};
    // The hint must be wider than its label plus 4, which leaves room for the key beside it.
    EXPECT_GT(hint.size().width(), QFontMetricsF(KeyHint::labelFont()).horizontalAdvance("Paste") + 4);

    const Appearance a = Appearance::light();
    QImage image = ViewTesting::canvas(QSize(80, 20), Qt::white);
    QPainter p(&image);
    // Both halves hold the same letters, so the comparison below does not hang on the shapes of
    // different glyphs.
    paintKeyHint(p, QPointF(0, 10), KeyHint{"MMM", "MMM"}, a);
    p.end();
    // The darkest ink of each half: the key is fainter (tertiary) than the label (secondary).
    auto darkest = [&](int from, int to) {
        // Starts at white, the canvas's colour, and keeps the lowest red found. A higher result
        // therefore means fainter ink.
        int best = 255;
        for (int y = 0; y < 20; ++y)
            for (int x = from; x < to; ++x)
                best = std::min(best, image.pixelColor(x, y).red());
        return best;
    };
    const double keyWidth = QFontMetricsF(KeyHint::keyFont()).horizontalAdvance("MMM");
    // The label's half starts 5 pixels after the key's width, which keeps the key's ink out of it.
    EXPECT_GT(darkest(0, int(keyWidth)), darkest(int(keyWidth) + 5, 80));
}

TEST(PanelFooter, RendersForPeopleToLookAt)
{
    ViewTesting::PinnedFonts fonts;
    using P = PreviewPresentation;
    // The last four notices are taken from PanelModel itself, so these pictures show the wording
    // the panel uses; the two before them are written here.
    const struct { const char* name; PanelFooter::State s; } states[] = {
        {"closed-37", state(P::closed, true, false)},
        {"side-browsing", state(P::side, false, true)},
        {"side-typing", state(P::side, true, true, 1, {}, "abc")},
        {"side-colour", state(P::side, false, false, 1)},
        {"notice", state(P::side, false, true, 1234, QString("Copied — allow pasting to paste automatically"))},
        {"long-notice", state(P::closed, true, false, 9, QString(300, 'w'))},
        {"paste-notice", state(P::side, false, true, 3, PanelModel::keysNotTypedNotice())},
        {"paste-notice-closed", state(P::closed, false, true, 3, PanelModel::focusNotTakenNotice())},
        {"image-not-taken", state(P::closed, false, true, 3, PanelModel::imageNotTakenNotice())},
        {"capture-paused", state(P::closed, true, false, 53, PanelModel::capturePausedNotice())},
    };
    for (const Appearance& a : {Appearance::light(), Appearance::dark()})
        for (const auto& s : states) {
            const QImage image = render(s.s, a);
            // Only shows that something was drawn on the background; the words and places are
            // checked in the tests above.
            EXPECT_GT(ViewTesting::inkPixels(image, a.windowBackground), 50) << s.name;
            ViewTesting::dump(image, "footer", QStringLiteral("%1-%2").arg(s.name, a.isDark ? "dark" : "light"));
        }
}

// A suite name of its own is needed, because GoogleTest does not let TEST and TEST_F share one
// suite.
class PanelFooterModel : public PanelModelFixture {};

TEST_F(PanelFooterModel, ReadsTheModelsStateAndCount)
{
    addMany(37, "row", now - 100);
    auto model = makeModel();
    PanelFooter::State s = PanelFooter::state(*model);
    EXPECT_EQ(countText(s.itemCount, s.query), "37 items");
    EXPECT_EQ(joined(footerHints(s.presentation, s.isTyping, s.expansionIsUseful)),
        QString::fromUtf8("→ Preview · ↑↓ Navigate · ↵ Paste"));
    EXPECT_FALSE(s.notice);

    model->setQuery("row 3");
    // Makes the model take up the new query now, so that the state read next belongs to it.
    model->flushPendingWork();
    s = PanelFooter::state(*model);
    // Just the ending is checked, since how many rows match is up to the search.
    EXPECT_TRUE(countText(s.itemCount, s.query).endsWith(" found"));
}

// Fixed: nothing in the panel said capture was paused, and the list simply stopped growing.
TEST_F(PanelFooterModel, SaysCaptureIsPausedWhenNoOtherNoticeIsUp)
{
    addMany(3, "row", now - 100);
    auto model = makeModel();
    model->setCapturePaused(true);
    EXPECT_EQ(PanelFooter::state(*model).notice, "Capture is paused: what you copy now is not kept.");
    model->setNotice(PanelModel::keysNotTypedNotice()); // a paste's own notice comes first
    EXPECT_EQ(PanelFooter::state(*model).notice, PanelModel::keysNotTypedNotice());
    // Dropping the notice alone would bring the paused line back, so capture is resumed as well
    // before the footer is expected to be silent.
    model->setNotice(std::nullopt);
    model->setCapturePaused(false);
    EXPECT_FALSE(PanelFooter::state(*model).notice);
}

TEST_F(PanelFooterModel, ThePreviewOfAnImageOffersExpandAndAColourDoesNot)
{
    ClipItem image = add("photo", now - 50);
    image.kind = ItemKind::image;
    // The kind is changed on a local copy, so it must be written back before makeModel() builds a
    // model on the store.
    store->update(image);
    ClipItem colour = add("#FF8000", now - 60);
    colour.kind = ItemKind::color;
    store->update(colour);
    auto model = makeModel();
    model->flushPendingWork();
    model->setPresentation(PreviewPresentation::side);

    const struct { const ClipItem* item; bool typing; const char* hints; } table[] = {
        {&image, true, "Ctrl+Y Expand · ↑↓ Navigate · ↵ Paste"},
        {&image, false, "Space Expand · ← Back · ↑↓ Navigate · ↵ Paste"},
        {&colour, false, "← Back · ↑↓ Navigate · ↵ Paste"},
    };
    for (const auto& r : table) {
        model->setSelectedID(r.item->id);
        model->setTyping(r.typing);
        // Read again for each row: whether expanding is useful follows the selected item, and here
        // the image says yes and the colour no.
        const PanelFooter::State s = PanelFooter::state(*model);
        EXPECT_EQ(joined(footerHints(s.presentation, s.isTyping, s.expansionIsUseful)), QString::fromUtf8(r.hints))
            << r.item->text->toStdString();
    }
}
