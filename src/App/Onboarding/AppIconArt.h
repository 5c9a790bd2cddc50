#pragma once

#include "App/Onboarding/ArtWidget.h"

// The welcome screen's picture: the application icon, 148 points square, settling down from slightly
// larger while it fades in and its shadows deepen.
class AppIconArt final : public ArtWidget {
    Q_OBJECT

public:
    static constexpr double side = 148;
    static const Spring& settleSpring(); // response 0.62, damping 0.72
    static constexpr double delay = 0.05;

    explicit AppIconArt(const Appearance& appearance, QWidget* parent = nullptr);

protected:
    void paintArt(QPainter& painter, QPointF centre, double p) override;
};
