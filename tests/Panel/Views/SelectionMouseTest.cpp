/*
 * Puts two different text widgets through the same mouse gestures and checks that they agree on
 * which ones select. views() describes each widget by functions that create it, find the part
 * receiving mouse events and read its selection, so the test needs to know neither class. Each
 * pairing of widget and gesture gets a new widget, has its events sent directly, and is judged by
 * whether the selection is empty afterwards.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "Panel/Views/LongTextView.h"
#include "Panel/Views/SelectableText.h"
#include "Platform/Fonts.h"
#include "Support/FakePasteboard.h"
#include "Support/ViewTesting.h"

namespace {

// A selectable text of the panel as the mouse meets it: the widget that takes its mouse events and
// what it has selected.
struct SelectableView {
    const char* name;
    // Returns a new widget on each call, already sized and filled with kText; the caller owns it.
    std::function<std::unique_ptr<QWidget>()> make;
    // May be a child of the widget made: LongTextView receives its mouse events on its viewport,
    // while the selection is read from the view itself.
    std::function<QWidget*(QWidget*)> surface;
    std::function<QString(QWidget*)> selected;
};

const QString kText = QStringLiteral("alpha beta gamma delta");

// The static casts hold because an entry's functions are only handed a widget that its own make
// created. A new entry must keep to that pairing.
std::vector<SelectableView> views()
{
    return {
        {"SelectableText",
            [] {
                auto text = std::make_unique<SelectableText>();
                text->setTextStyle({Fonts::ui(13), 0, TextBlock::Elision::end, 0});
                text->setText(kText);
                text->resize(400, text->heightForWidth(400));
                return std::unique_ptr<QWidget>(std::move(text));
            },
            [](QWidget* w) { return w; }, [](QWidget* w) { return static_cast<SelectableText*>(w)->selectedText(); }},
        {"LongTextView",
            [] {
                auto view = std::make_unique<LongTextView>();
                view->setFonts(Fonts::ui(13), Fonts::monospace(13));
                view->resize(400, 200);
                view->apply(kText, false, 400);
                return std::unique_ptr<QWidget>(std::move(view));
            },
            [](QWidget* w) { return static_cast<LongTextView*>(w)->viewport(); },
            [](QWidget* w) { return static_cast<LongTextView*>(w)->selectedText(); }},
    };
}

// Takes the button that changed and the buttons held after the event separately, as Qt does: a
// press includes its button in held, a release does not, and a move has no changed button. This
// lets a case describe a move with nothing held. sendEvent delivers at once and does not take
// ownership, so the event can live on the stack.
void send(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

} // namespace

// Both selectable texts answer the mouse alike: only the left button selects, by a drag while it is
// down or by a double click on a word.
TEST(SelectionMouse, OnlyTheLeftButtonSelectsInEverySelectableText)
{
    ViewTesting::PinnedFonts fonts;
    // Catches clipboard writes a gesture might cause, keeping the real clipboard out of the test.
    FakePasteboard pasteboard;
    Pasteboard::setGeneral(&pasteboard);
    // All points share one height near the top, in the first line. Start and end are far enough
    // apart for a drag to cover text, and middle is where the double clicks land.
    const QPoint start(1, 6), middle(120, 6), end(300, 6);
    const struct {
        const char* name;
        std::function<void(QWidget*)> gesture;
        bool selects;
    } gestures[] = {
        {"left drag",
            [&](QWidget* w) {
                send(w, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
                send(w, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
                send(w, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
            },
            true},
        {"move after the button went up unseen",
            [&](QWidget* w) {
                // The press arrives but no release follows. The move then reports no button held,
                // so the widget must go by that state and not by the remembered press.
                send(w, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
                send(w, QEvent::MouseMove, end, Qt::NoButton, Qt::NoButton);
            },
            false},
        {"right drag",
            [&](QWidget* w) {
                // A full drag with the same points as the left one, so the button is all that
                // differs.
                send(w, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
                send(w, QEvent::MouseMove, end, Qt::NoButton, Qt::RightButton);
                send(w, QEvent::MouseButtonRelease, end, Qt::RightButton, Qt::NoButton);
            },
            false},
        {"left double click", [&](QWidget* w) { send(w, QEvent::MouseButtonDblClick, middle, Qt::LeftButton, Qt::LeftButton); }, true},
        {"right double click", [&](QWidget* w) { send(w, QEvent::MouseButtonDblClick, middle, Qt::RightButton, Qt::RightButton); }, false},
        {"middle double click", [&](QWidget* w) { send(w, QEvent::MouseButtonDblClick, middle, Qt::MiddleButton, Qt::MiddleButton); }, false},
    };
    for (const SelectableView& v : views()) {
        for (const auto& g : gestures) {
            // A new widget for each gesture, because a selection or an unfinished press left by
            // the previous one would distort the result.
            const std::unique_ptr<QWidget> widget = v.make();
            widget->show();
            // Events go to the surface, while the selection is asked of the widget that make
            // returned.
            g.gesture(v.surface(widget.get()));
            EXPECT_EQ(!v.selected(widget.get()).isEmpty(), g.selects) << v.name << ": " << g.name << " selected \""
                                                                     << v.selected(widget.get()).toStdString() << '"';
        }
    }
    // The fake is local to this test, so the general pointer must not outlive it.
    Pasteboard::setGeneral(nullptr);
}
