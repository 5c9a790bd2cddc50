#pragma once

#include <QWidget>

#include "Platform/Appearance.h"

// The drop shadow of a card whose widget covers exactly the card, drawn by a widget of its own just
// below it so the shadow can fall on the cards underneath. Never takes clicks.
class CardShadow : public QWidget {
    Q_OBJECT
public:
    explicit CardShadow(QWidget* parent = nullptr);

    // Places the shadow around `card` (parent coordinates).
    void setCard(const QRectF& card, double cornerRadius, bool isElevated, const Appearance& appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF card_; // own coordinates
    double radius_ = 24;
    bool elevated_ = false;
    Appearance appearance_ = Appearance::light();
};
