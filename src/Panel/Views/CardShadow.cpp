/*
 * Sizes a mouse-transparent widget around a card and paints the card's shadow in it. setCard()
 * converts the card to the widget's own coordinates and stores what paintEvent() later draws from.
 */
#include "Panel/Views/CardShadow.h"

#include <QPainter>

#include "Panel/Views/PanelChrome.h"
#include "Panel/Views/PanelShadow.h"

CardShadow::CardShadow(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void CardShadow::setCard(const QRectF& card, double cornerRadius, bool isElevated, const Appearance& appearance)
{
    // The larger (elevated) reach always, so the widget keeps its size while the shadow changes.
    const QMarginsF margins = PanelShadow::margins(true);
    const QRect frame = card.marginsAdded(margins).toAlignedRect();
    // Keeps the fraction of a pixel that the outward rounding of `frame` added, so the shadow
    // still lines up with the card.
    const QRectF local = card.translated(-frame.topLeft());
    if (frame == geometry() && local == card_ && cornerRadius == radius_ && isElevated == elevated_
        && appearance == appearance_)
        return;
    setGeometry(frame);
    card_ = local;
    radius_ = cornerRadius;
    elevated_ = isElevated;
    appearance_ = appearance;
    update();
}

void CardShadow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPanelShadow(painter, card_, radius_, elevated_, appearance_);
}
