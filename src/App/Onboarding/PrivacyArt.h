#pragma once

#include "App/Onboarding/ArtWidget.h"

// The privacy screen's picture: a closed lock filled with a blue gradient over a soft accent glow; the
// lock grows into place while the glow widens and both fade in.
class PrivacyArt final : public ArtWidget {
    Q_OBJECT

public:
    static constexpr double lockSize = 78;
    static const Spring& shutSpring(); // response 0.55, damping 0.68
    static constexpr double delay = 0.05;

    explicit PrivacyArt(const Appearance& appearance, QWidget* parent = nullptr);

    // The lock symbol filled with its gradient, `pixels` square.
    static QImage lockImage(double pixels, double devicePixelRatio);

protected:
    void paintArt(QPainter& painter, QPointF centre, double p) override;
};
