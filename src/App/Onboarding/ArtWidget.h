#pragma once

#include "App/Onboarding/Spring.h"
#include "Platform/Appearance.h"

#include <QWidget>

class SpringAnimation;

// An onboarding picture: decoration without input, drawn centred in the space it is given, that plays
// one entrance when it is first shown. Its one state ("settled", "shut", "noticed") runs from 0 to 1 on
// its spring after its delay; the picture is drawn from that number. Under Reduce Motion the pictures
// keep their fades and glows but drop scale changes (subclasses read reduceMotion()).
class ArtWidget : public QWidget {
    Q_OBJECT

public:
    ArtWidget(const Spring& spring, double delaySeconds, const Appearance& appearance, QWidget* parent = nullptr);

    double progress() const;
    const Appearance& appearance() const { return appearance_; }
    bool reduceMotion() const { return appearance_.reduceMotion; }
    void setAppearance(const Appearance& appearance);
    // Ends every entrance at once (pictures drawn settled, e.g. for a screen dump).
    virtual void finishEntrance();

    // Linear interpolation by the entrance's progress: `from` while it has not started, `to` once settled.
    static double lerp(double from, double to, double progress) { return from + (to - from) * progress; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Draws the picture centred on `centre` at entrance progress `p`.
    virtual void paintArt(QPainter& painter, QPointF centre, double p) = 0;
    // Called once, when the widget is first shown: starts the entrance.
    virtual void startEntrance();

private:
    Spring spring_;
    double delay_;
    Appearance appearance_;
    bool started_ = false;
    SpringAnimation* state_;
};
