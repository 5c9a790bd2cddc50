#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <optional>

class QAbstractScrollArea;
class QScrollBar;

// The vertical scroller of a scroll area, drawn in a strip of its own beside the area instead of over its
// content: a thin rounded thumb on an unpainted track. Dragging the thumb scrolls in proportion; a press
// on the track pages towards the pointer and goes on paging while held; a middle or Shift press moves the
// thumb under the pointer and drags from there. Hidden while the content fits or the area is hidden. The
// area's own (hidden) scroll bar holds the position, so the wheel and the area's own scrolling move the
// thumb as well.
class ScrollerBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double thumbWidth = 6;
    static constexpr double trackInset = 2; // at each end
    static constexpr double minimumThumb = 24;
    static constexpr int firstRepeatMs = 300;
    static constexpr int repeatMs = 50;

    ScrollerBar(QAbstractScrollArea& area, QWidget* parent);

    void setColor(const QColor& colour);
    // The thumb in this widget's coordinates; empty when there is nothing to scroll.
    QRectF thumbRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF track() const;
    void updateVisibility();
    void dragTo(double y);
    // One page towards the pointer held on the track; false once the thumb has reached it.
    bool pageTowardsPointer();

    // Held as a widget: the area's destructor hides it once it is only a widget, and the filter sees that.
    QPointer<QWidget> area_;
    QScrollBar* bar_;
    QColor colour_ = QColor(0, 0, 0, 77);
    std::optional<double> grab_; // while dragging: where the press was, measured from the thumb's top
    double heldAt_ = 0;          // while paging: the pointer's y on the track
    QTimer repeat_;
};
