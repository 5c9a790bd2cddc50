/*
 * Lays the model's rows out as a column of fixed-height entries and paints those that cross the
 * viewport. rebuild() turns the rows into entries_, one per row in the same order, and painting,
 * hit testing and scrolling all work from those positions. The hidden vertical scroll bar holds
 * the scroll position, and content coordinates are viewport coordinates plus that value. Clicks go
 * to the model, whose signals bring the change back here, so the list stores no selection of its
 * own.
 */
#include "Panel/Views/ResultList.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <set>

#include "Panel/Views/GlyphImages.h"
#include "Panel/PanelModel.h"
#include "Panel/Views/ResultRow.h"
#include "Panel/Views/SectionHeader.h"
#include "Panel/ThumbnailCache.h"

// The callback given to the images repaints the viewport, so a picture that arrives later shows up
// without a new layout.
ResultList::ResultList(PanelModel& model, std::function<void(const ClipItem&)> onActivate, QWidget* parent)
    : QAbstractScrollArea(parent)
    , model_(model)
    , onActivate_(std::move(onActivate))
    , images_(std::make_unique<GlyphImages>(ThumbnailCache::shared(), [this] { viewport()->update(); }))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    // One step of the scroll bar is one row.
    verticalScrollBar()->setSingleStep(int(ResultRow::height));
    connect(&model_, &PanelModel::rowsChanged, this, &ResultList::rebuild);
    connect(&model_, &PanelModel::selectedIDChanged, this, &ResultList::selectionChanged);
    // The signals only report later changes, so the rows already in the model are laid out here.
    rebuild();
}

// Defined here because GlyphImages is only declared in the header, and unique_ptr needs the whole
// type to delete it.
ResultList::~ResultList() = default;

void ResultList::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    viewport()->update();
}

void ResultList::setPreviewOpen(bool open)
{
    if (open == previewOpen_)
        return;
    previewOpen_ = open;
    viewport()->update();
}

void ResultList::rebuild()
{
    entries_.clear();
    // Three rows without headers start at 6, 42 and 78 and end at 114, which makes the content 120
    // high with the bottom padding. A header pushes its own row and all later ones down by its
    // height.
    double y = verticalPadding;
    std::set<QString> ids;
    for (const PanelModel::Row& row : model_.rows()) {
        Entry entry;
        entry.headerTop = y;
        if (row.header)
            y += SectionHeader::height;
        entry.rowTop = y;
        y += ResultRow::height;
        entries_.push_back(entry);
        ids.insert(row.id);
    }
    contentHeight_ = y + verticalPadding;
    images_->retainRows(ids);
    // Has to come before the selection is revealed: the scroll bar clamps values to its range, so
    // under a shorter old range a row far down could not be reached.
    updateScrollRange();
    // A new list keeps its selection in view as a selection change does; a selection the new list
    // no longer holds is replaced by the model next, and that change scrolls.
    revealSelection();
    viewport()->update();
}

void ResultList::updateScrollRange()
{
    const int view = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // Rounded up so that a fraction of a pixel at the end can still be scrolled to. Content 120
    // high in a view of 100 gives the range 0 to 20; content that fits gives 0 to 0.
    bar->setRange(0, std::max(0, int(std::ceil(contentHeight_)) - view));
    bar->setPageStep(view);
}

int ResultList::indexOf(const QString& rowID) const
{
    const auto& rows = model_.rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id == rowID)
            return int(i);
    // scrollToRow ignores -1, so a selection that is not among the rows does not scroll.
    return -1;
}

void ResultList::selectionChanged()
{
    revealSelection();
    // Needed even when nothing scrolled, since the highlight has moved to another row.
    viewport()->update();
}

void ResultList::revealSelection()
{
    // Only a selection that names a row scrolls; a cleared one leaves the list where it is.
    if (const auto& id = model_.selectedID())
        scrollToRow(indexOf(*id));
}

void ResultList::scrollToRow(int index)
{
    if (index < 0 || index >= int(entries_.size()))
        return;
    // The first row of a section brings its header along, and the first row the top padding: at the
    // first row the list is at its top.
    const double top = index == 0 ? 0 : entries_[size_t(index)].headerTop;
    // With a view of 100 at scroll 0, a row ending at 114 scrolls to 14. Positions round outwards,
    // up at the bottom and down at the top, so no sliver of the row is cut off. When the row does
    // not fit the view, the top edge is tested first and wins.
    const double bottom = entries_[size_t(index)].rowTop + ResultRow::height;
    const int scroll = scrollPosition();
    const int view = viewport()->height();
    if (top < scroll)
        setScrollPosition(int(std::floor(top)));
    else if (bottom > scroll + view)
        setScrollPosition(int(std::ceil(bottom)) - view);
}

int ResultList::scrollPosition() const
{
    return verticalScrollBar()->value();
}

void ResultList::setScrollPosition(int y)
{
    verticalScrollBar()->setValue(y);
}

int ResultList::rowAt(QPoint viewportPoint) const
{
    const double y = viewportPoint.y() + scrollPosition();
    // Finds the first row that starts below y, so the candidate is the one before it. This relies
    // on rowTop ascending. With rows at 6 and 42, y = 41 gives row 0 and y = 42 gives row 1.
    const auto it = std::upper_bound(entries_.begin(), entries_.end(), y,
        [](double value, const Entry& e) { return value < e.rowTop; });
    if (it == entries_.begin())
        return -1;
    const int index = int(it - entries_.begin()) - 1;
    // A point past the end of the candidate row lies on the next section's header or below the
    // last row.
    return y < entries_[size_t(index)].rowTop + ResultRow::height ? index : -1;
}

void ResultList::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const double scroll = scrollPosition();
    const double width = viewport()->width();
    const double bottom = scroll + viewport()->height();
    const auto& rows = model_.rows();
    const auto& selected = model_.selectedID();
    // The first entry whose row ends below the top edge.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), scroll,
        [](double value, const Entry& e) { return value < e.rowTop + ResultRow::height; });
    for (; it != entries_.end() && it->headerTop < bottom; ++it) {
        // Entries and rows share their index, so entries_ must have been rebuilt since the model's
        // rows last changed.
        const size_t i = size_t(it - entries_.begin());
        const PanelModel::Row& row = rows[i];
        if (row.header)
            SectionHeader::paint(painter, QRectF(0, it->headerTop - scroll, width, SectionHeader::height), *row.header,
                appearance_);
        const ResultRow view{row.item, selected && *selected == row.id, row.shortcut, previewOpen_};
        paintResultRow(painter, QRectF(0, it->rowTop - scroll, width, ResultRow::height), view, appearance_,
            images_.get(), row.id);
    }
}

void ResultList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on the viewport's height and must be current before the selection is
    // revealed. A change of width alone leaves the scroll position to the user.
    updateScrollRange();
    // The list area takes its new height after a new list has been laid out.
    if (event->size().height() != event->oldSize().height())
        revealSelection();
}

void ResultList::scrollContentsBy(int, int)
{
    // Painting subtracts the current scroll position from each entry, so a scroll has no pixels or
    // child widgets to move, only a repaint to ask for.
    viewport()->update();
}

void ResultList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = rowAt(event->position().toPoint());
    if (index >= 0)
        model_.select(model_.rows()[size_t(index)].item);
}

void ResultList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = rowAt(event->position().toPoint());
    if (index < 0)
        return;
    // Copied, because a reference into the model's rows would dangle if selecting or activating
    // led to the rows being replaced.
    const ClipItem item = model_.rows()[size_t(index)].item;
    model_.select(item);
    if (onActivate_)
        onActivate_(item);
}
