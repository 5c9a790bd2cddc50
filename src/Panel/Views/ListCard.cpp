/*
 * Stacks the search header, the result list and the footer on one rounded panel, with an empty
 * state taking the place of list and footer. Header and list are child widgets, while hairlines,
 * footer and empty state are painted here. Both kinds take their places from layout(), which is
 * worked out from the model on each call, so nothing is cached, but the children move only when
 * refresh runs.
 */
#include "Panel/Views/ListCard.h"

#include <QMouseEvent>
#include <QPainter>

#include "Panel/Views/Hairline.h"
#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/PanelEmptyState.h"
#include "Panel/Views/PanelFooter.h"
#include "Panel/PanelModel.h"
#include "Panel/Views/ResultList.h"
#include "Panel/Views/SearchHeader.h"

ListCard::ListCard(PanelModel& model, std::function<void(const ClipItem&)> onActivate, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , header_(new SearchHeader(model, this))
    , list_(new ResultList(model, std::move(onActivate), this))
{
    setFocusPolicy(Qt::NoFocus);
    // Qt then paints no background of its own, so the corners outside the rounded fill are not
    // covered by a plain rectangle.
    setAttribute(Qt::WA_NoSystemBackground);
    setAppearance(appearance_);
    refresh();
}

void ListCard::setAppearance(const Appearance& appearance)
{
    appearance_ = appearance;
    header_->setAppearance(appearance);
    list_->setAppearance(appearance);
    update();
}

bool ListCard::showsEmptyState() const
{
    return model_.items().empty();
}

bool ListCard::isSearching() const
{
    // A query of nothing but spaces does not count as a search, which decides what the empty state
    // is told.
    return !model_.query().trimmed().isEmpty();
}

ListCard::Layout ListCard::layout() const
{
    Layout l;
    const double w = width();
    l.header = QRectF(0, 0, w, 50);
    l.firstHairline = QRectF(0, 50, w, Hairline::thickness);
    // A negative height from the model is treated as 0. With an area of 300 the list runs from 51
    // to 351, the second hairline starts at 351 and the footer at 352.
    const double area = std::max(0.0, model_.listAreaHeight());
    l.listArea = QRectF(0, 51, w, area);
    if (!showsEmptyState()) {
        l.secondHairline = QRectF(0, l.listArea.bottom(), w, Hairline::thickness);
        l.footer = QRectF(0, l.listArea.bottom() + 1, w, PanelFooter::height);
    }
    return l;
}

void ListCard::refresh()
{
    const Layout l = layout();
    // Rounds outwards to whole pixels, so a fractional list height never cuts off the last row of
    // pixels.
    header_->setGeometry(l.header.toAlignedRect());
    list_->setGeometry(l.listArea.toAlignedRect());
    list_->setVisible(!showsEmptyState());
    list_->setPreviewOpen(model_.previewIsVisible());
    update();
}

void ListCard::resizeEvent(QResizeEvent*)
{
    refresh();
}

void ListCard::mousePressEvent(QMouseEvent* event)
{
    // The card's own: a press on it never reaches the canvas behind.
    event->accept();
}

void ListCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPanelFill(painter, rect(), cornerRadius, appearance_);
    const Layout l = layout();
    paintHairline(painter, l.firstHairline, Hairline{Qt::Horizontal}, appearance_);
    if (showsEmptyState()) {
        PanelEmptyState::paint(painter, l.listArea, isSearching(), appearance_, model_.repairing(), model_.searchFailed());
        return;
    }
    // Both optionals are filled exactly when showsEmptyState() is false, the test that has just
    // returned otherwise. Changing the condition in layout() means changing it here too.
    paintHairline(painter, *l.secondHairline, Hairline{Qt::Horizontal}, appearance_);
    PanelFooter::paintFooter(painter, *l.footer, PanelFooter::state(model_), appearance_);
}
