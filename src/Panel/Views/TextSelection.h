#pragma once

#include <QPoint>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <utility>

class QWidget;

// What the panel's selectable texts do with what the user selects in them: offer it as the primary
// selection once it is made (select, then middle-click to paste, as everywhere on X11), copy it to the
// clipboard as Tavrix's own write (a piece of a clipping copied from the preview is no new clipping), and
// give it a context menu with Copy. Main thread only.
namespace TextSelection {

// What the user has selected in one text, as offsets into it: where the left button went down (the
// anchor) and where it is now (the cursor), in either order, and whether that button is still dragging.
// Every selectable text of the panel keeps its selection in one.
class Range {
public:
    qsizetype from() const { return std::min(anchor_, cursor_); }
    qsizetype to() const { return std::max(anchor_, cursor_); }
    bool isEmpty() const { return anchor_ == cursor_; }
    bool isDragging() const { return dragging_; }
    // The selected part of `text`, the text the offsets were taken in.
    QString of(QStringView text) const { return text.mid(from(), to() - from()).toString(); }

    void set(qsizetype anchor, qsizetype cursor)
    {
        anchor_ = anchor;
        cursor_ = cursor;
    }
    void clear() { set(0, 0); }
    // A press of the left button starts an empty selection at `offset` and drags it from there.
    void press(qsizetype offset)
    {
        set(offset, offset);
        dragging_ = true;
    }
    void dragTo(qsizetype offset) { cursor_ = offset; }
    // The release of the left button ends the drag at `offset`; false when no drag was going on.
    bool release(qsizetype offset)
    {
        if (!dragging_)
            return false;
        dragging_ = false;
        cursor_ = offset;
        return true;
    }
    // A double click stops the drag, so that the release that follows keeps the word it selects.
    void stopDragging() { dragging_ = false; }

private:
    qsizetype anchor_ = 0;
    qsizetype cursor_ = 0;
    bool dragging_ = false;
};

void offerAsPrimary(const QString& selected);
void copy(const QString& selected);
// The context menu for `selected` at `globalPos`; none when nothing is selected. It copies what was
// selected when it opened, does not block, and goes away with `owner`.
void showContextMenu(QWidget* owner, QPoint globalPos, const QString& selected);
// The word around `offset` in `text` as [start, end): what a double click selects.
std::pair<qsizetype, qsizetype> wordAt(QStringView text, qsizetype offset);

} // namespace TextSelection
