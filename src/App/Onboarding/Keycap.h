#pragma once

#include "Platform/Appearance.h"

#include <QFont>
#include <QObject>
#include <QRectF>
#include <QString>

class QPainter;
class SpringAnimation;

// One key of the summon picture: its label on a tile, landing (growing from 70 % and fading in) on the
// entrance spring 0.18 s + 70 ms × its position after the picture is shown, and drawn deeper and larger
// while the shortcut counts as pressed.
class Keycap final : public QObject {
    Q_OBJECT

public:
    static constexpr double side = 46;
    static constexpr double labelPadding = 12;
    static constexpr double cornerRadius = 12;
    static double landingDelay(int index) { return 0.18 + 0.07 * index; }
    static QFont labelFont();
    // As wide as the label needs, at least a square key.
    static double widthFor(const QString& label);

    Keycap(const QString& label, int index, QObject* parent = nullptr);

    QString label() const { return label_; }
    int index() const { return index_; }
    bool landed() const { return landed_; }
    double landing() const;
    // Starts the landing: at once under Reduce Motion, else after its delay.
    void land(bool reduceMotion);
    void finishLanding();

    // Draws the key centred on `centre`; `pressed` runs from 0 (up) to 1 (pressed).
    void paint(QPainter& painter, QPointF centre, double pressed, const Appearance& appearance) const;

Q_SIGNALS:
    void changed();

private:
    QString label_;
    int index_;
    bool landed_ = false;
    bool reduceMotion_ = false;
    SpringAnimation* landing_;
};
