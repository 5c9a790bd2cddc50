#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <utility>

#include "Panel/Views/TextSelection.h"

class QMouseEvent;
class QWidget;

// The mouse side of every selectable text in the panel, watching the widget the text is drawn on: the
// left button selects by dragging, a double click of the left button selects a word, and a selection
// made is offered as the primary selection. Other buttons, and moves without the left button down,
// select nothing and go on to the widget. The view answers where a point falls in its text. Main
// thread only.
class SelectionMouse final : public QObject {
public:
    struct View {
        std::function<qsizetype(QPointF)> offsetAt;
        // The word at a point as offsets [start, end) into the text; empty where there is none.
        std::function<std::pair<qsizetype, qsizetype>(QPointF)> wordAt;
        std::function<QString()> selectedText;
        std::function<void()> repaint;
    };

    // Watches `surface`'s mouse events for as long as both are there.
    SelectionMouse(QWidget* surface, TextSelection::Range& range, View view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool press(QMouseEvent* event);
    bool move(QMouseEvent* event);
    bool release(QMouseEvent* event);
    bool doubleClick(QMouseEvent* event);

    TextSelection::Range& range_;
    View view_;
};
