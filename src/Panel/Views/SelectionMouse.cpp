#include "Panel/Views/SelectionMouse.h"

#include <QMouseEvent>
#include <QWidget>

SelectionMouse::SelectionMouse(QWidget* surface, TextSelection::Range& range, View view)
    : range_(range), view_(std::move(view))
{
    surface->installEventFilter(this);
}

bool SelectionMouse::eventFilter(QObject*, QEvent* event)
{
    // A handled event stops here; any other goes on to the widget as it would without this.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return move(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return release(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        return doubleClick(static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

bool SelectionMouse::press(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    range_.press(view_.offsetAt(event->position()));
    view_.repaint();
    return true;
}

bool SelectionMouse::move(QMouseEvent* event)
{
    // A release outside the window may never arrive: a move without the button down ends nothing
    // and selects nothing.
    if (!range_.isDragging() || !(event->buttons() & Qt::LeftButton))
        return false;
    range_.dragTo(view_.offsetAt(event->position()));
    view_.repaint();
    return true;
}

bool SelectionMouse::release(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !range_.release(view_.offsetAt(event->position())))
        return false;
    TextSelection::offerAsPrimary(view_.selectedText());
    view_.repaint();
    return true;
}

bool SelectionMouse::doubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    range_.stopDragging(); // the release that follows keeps the word
    const auto [start, end] = view_.wordAt(event->position());
    if (end > start) {
        range_.set(start, end);
        TextSelection::offerAsPrimary(view_.selectedText());
        view_.repaint();
    }
    return true;
}
