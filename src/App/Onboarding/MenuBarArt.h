#pragma once

#include "App/Onboarding/ArtWidget.h"
#include "App/Onboarding/TrayPlace.h"

// The last screen's picture: where Tavrix is found again on this desktop. With a tray, a patch of
// desktop with its panel along the top or the bottom, Tavrix's icon in the panel's tray beside the
// clock; without one, the desktop's app launcher with "tavrix" typed and Tavrix as the result. Tavrix's
// part lights up a moment after the picture arrives.
class MenuBarArt final : public ArtWidget {
    Q_OBJECT

public:
    static constexpr double width = 360;
    static constexpr double height = 126;
    static constexpr double panelHeight = 30;
    static constexpr double delay = 0.35;

    MenuBarArt(TrayPlace place, const Appearance& appearance, QWidget* parent = nullptr);

    TrayPlace place() const { return place_; }
    // Where Tavrix's own part is drawn, in the picture's frame: the tray icon or the launcher's result.
    static QRectF tavrixItem(TrayPlace place, const QRectF& frame);

protected:
    void paintArt(QPainter& painter, QPointF centre, double p) override;

private:
    void paintDesktop(QPainter& painter, const QRectF& rect) const;
    void paintPanel(QPainter& painter, const QRectF& frame, double p) const;
    void paintLauncher(QPainter& painter, const QRectF& frame, double p) const;
    void paintMark(QPainter& painter, const QRectF& item, double p, const QColor& colour) const;

    TrayPlace place_;
};
