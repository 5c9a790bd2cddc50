#pragma once

#include <QGraphicsEffect>

// Draws a widget part-way through its entrance: faded, lowered and softened by (1 − progress). At
// progress 1 the widget is drawn untouched; at 0 not at all. A widget takes one effect only, so the
// three changes of an entrance live in this one.
class EntranceEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    static constexpr double rise = 14;   // points the part rises while it enters
    static constexpr double softness = 3; // blur radius at the start

    explicit EntranceEffect(bool reduceMotion, QObject* parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double progress);
    // Under Reduce Motion the part only fades.
    bool reduceMotion() const { return reduceMotion_; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double progress_ = 0;
    bool reduceMotion_;
};
