/*
 * Checks a scrolling view for long texts that lays out the first screenful inside apply and the
 * rest on later turns of the event loop. Tests that need the whole text, or a scroll position far
 * down, call finishLayout first. Other tests cover what resets the scroll, which font and wrap
 * width are used, and how a mouse selection is made and copied.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "Panel/Views/LongTextView.h"
#include "Support/FakePasteboard.h"
#include "Support/QtPrinters.h"

namespace {

// A pixel size, unlike a point size, does not depend on the screen's resolution.
QFont font(const char* family)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(13);
    return f;
}

// The result depends on the count alone, so two calls with the same count give equal texts in
// separate strings. words(3001) is words(3000) with one more word at the end.
QString words(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("word%1 ").arg(i % 97);
    return text;
}

struct LongTextViewTest : ::testing::Test {
    LongTextView view;

    void SetUp() override
    {
        view.setFonts(font("DejaVu Sans"), font("DejaVu Sans Mono"));
        view.resize(388, 373);
        view.show();
    }

    // Runs the event loop until the layout is done. The limit of ten seconds turns a layout that
    // never ends into a failure instead of a hang.
    void finishLayout()
    {
        QElapsedTimer clock;
        clock.start();
        while (!view.isLayoutComplete() && clock.elapsed() < 10000)
            QApplication::processEvents();
        ASSERT_TRUE(view.isLayoutComplete());
    }
};

} // namespace

TEST_F(LongTextViewTest, FirstScreenfulAtOnceAndTheRestOnLaterTurns)
{
    const QString text = words(30000); // one paragraph of about 200,000 characters
    view.apply(text, false, 388);
    EXPECT_FALSE(view.isLayoutComplete());
    // 373 is the height of the view set in SetUp, so what is visible is laid out before apply
    // returns.
    EXPECT_GE(view.textLayout().height(), 373);
    finishLayout();
    const auto& lines = view.textLayout().lines();
    // The last line must end exactly at the end of the text, so nothing is lost between the steps.
    EXPECT_EQ(lines.back().start + lines.back().length, text.size());
    EXPECT_GT(view.verticalScrollBar()->maximum(), 10000);
}

TEST_F(LongTextViewTest, NewTextScrollsToTheTopAndTheSameTextKeepsTheScroll)
{
    view.apply(words(3000), false, 388);
    finishLayout();
    view.setScrollPosition(500);
    view.apply(words(3000), false, 388); // the card rebuilt with the same text (a notice changed)
    EXPECT_EQ(view.scrollPosition(), 500);

    view.apply(words(3000), false, 380); // the wrap width alone
    EXPECT_EQ(view.wrapWidth(), 380);
    EXPECT_EQ(view.scrollPosition(), 500);

    view.apply(words(3001), false, 380); // another text
    EXPECT_EQ(view.scrollPosition(), 0);

    // Sets up the last case with a scroll position other than 0, so that the reset can be seen
    // when only the code flag changes.
    view.apply(words(3000), false, 380);
    finishLayout();
    view.setScrollPosition(300);
    view.apply(words(3000), true, 380); // the same text, now code
    EXPECT_EQ(view.scrollPosition(), 0);
}

TEST_F(LongTextViewTest, CodeIsSetInTheMonospacedFont)
{
    view.apply("int main() {}\n\nreturn 0;", true, 388);
    EXPECT_TRUE(QFontInfo(view.currentFont()).fixedPitch());
    view.apply("plain words\n\nmore", false, 388);
    EXPECT_FALSE(QFontInfo(view.currentFont()).fixedPitch());
}

TEST_F(LongTextViewTest, WrapsAtTheGivenWidthOrTheViewsOwn)
{
    view.apply(words(2000), false, 200);
    for (const auto& line : view.textLayout().lines())
        EXPECT_LE(line.naturalWidth, 200);
    // Without a width the view wraps at its viewport, which leaves out the frame and any scroll
    // bar.
    view.apply(words(2000), false, std::nullopt);
    EXPECT_EQ(view.textLayout().width(), view.viewport()->width());
}

TEST_F(LongTextViewTest, MouseDragSelectsPlainText)
{
    const QString text = QStringLiteral("<b>x</b><img src=\"file:///tmp/a.png\">\n\n") + words(400);
    view.apply(text, false, 388);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(0, 5));
    // Built by hand so that the move carries the held left button. x = 5000 lies far beyond the
    // text, so the selection runs to the end of the first line and stops before the line break.
    QMouseEvent move(QEvent::MouseMove, QPointF(5000, 5), view.viewport()->mapToGlobal(QPointF(5000, 5)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    EXPECT_EQ(view.selectedText(), QStringLiteral("<b>x</b><img src=\"file:///tmp/a.png\">"));
}

// A selection in the long text has the context menu of every selectable text: Copy, written as Tavrix's
// own clipboard change, so it is not taken for a new clipping.
TEST_F(LongTextViewTest, ASelectionHasAContextMenuWhoseCopyIsTavrixsOwnWrite)
{
    FakePasteboard pasteboard;
    Pasteboard::setGeneral(&pasteboard);
    view.apply(words(400), false, 388);
    const QPoint at(10, 5);
    // Returns the menu that the event opened, or null if none did. This works only because the
    // menu opens without blocking the sender.
    const auto contextMenu = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    EXPECT_EQ(contextMenu(), nullptr) << "nothing selected, nothing to copy";

    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(0, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(120, 5), view.viewport()->mapToGlobal(QPointF(120, 5)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(120, 5));
    const QString selected = view.selectedText();
    // Only the start is compared, since where the drag ends within a word depends on the font.
    ASSERT_TRUE(selected.startsWith("word0 word1")) << selected.toStdString();

    QMenu* menu = contextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Copy");
    menu->actions()[0]->trigger();
    menu->close();
    EXPECT_EQ(pasteboard.text(), selected);
    EXPECT_TRUE(pasteboard.isOwnChange());
    // The fake is local to this test, so the global pointer is cleared before it goes out of
    // scope.
    Pasteboard::setGeneral(nullptr);
}
