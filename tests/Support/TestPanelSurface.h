#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include "Panel/PanelSurface.h"

class PanelModel;

// A plain stand-in for the panel view: a search field bound to the model's query at the top of the list
// card, the cards where the model puts them, and a record of the animations asked for. Each animation's
// completion runs on the next turn of the event loop.
class TestPanelSurface final : public QWidget, public PanelSurface {
public:
    explicit TestPanelSurface(PanelModel& model);

    QWidget* widget() override { return this; }
    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    void animateNext(Animation animation, std::function<void()> completion) override;
    QPainterPath cardShapes() const override;
    std::optional<QRegion> paintedRegion() const override; // the cards: it paints no shadow

    QLineEdit* field() const { return field_; }
    const Callbacks& callbacks() const { return callbacks_; }
    QStringList animations;
    int presses = 0; // presses on a card

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF listCard() const;

    PanelModel& model_;
    QLineEdit* field_;
    Callbacks callbacks_;
};
