#pragma once

#include "App/Onboarding/ArtWidget.h"

// The ready screen's picture: a strip of a desktop's top bar over a patch of desktop, with Tavrix's own
// item at the right end lighting up a moment after the picture arrives.
class MenuBarArt final : public ArtWidget {
    Q_OBJECT

public:
    static constexpr double width = 360;
    static constexpr double barHeight = 34;
    static constexpr double desktopHeight = 92;
    static constexpr double delay = 0.35;

    explicit MenuBarArt(const Appearance& appearance, QWidget* parent = nullptr);

protected:
    void paintArt(QPainter& painter, QPointF centre, double p) override;

private:
    void paintDesktop(QPainter& painter, const QRectF& rect) const;
    void paintBar(QPainter& painter, const QRectF& rect, double p) const;
};
