#pragma once

#include <QObject>

class EntranceEffect;
class SpringAnimation;
class QWidget;

// The entrance of one part of an onboarding screen: the first time its widget is shown, it fades in,
// rises 14 points and sharpens, on the entrance spring, `index` × 55 ms after the screen appeared.
// Under Reduce Motion it only fades. A part that is replaced by a new widget enters again; one that
// stays keeps its state. Owned by the widget it animates.
class Staggered final : public QObject {
    Q_OBJECT

public:
    static constexpr double step = 0.055;
    static double delay(int index) { return index * step; }

    Staggered(QWidget* target, int index, bool reduceMotion);

    int index() const { return index_; }
    bool shown() const { return shown_; }
    // Where the entrance is, from 0 (hidden) to 1 (in place); the spring may pass 1 briefly.
    double progress() const;
    // Skips to the end (a screen that must be drawn settled, e.g. for a picture of it).
    void finish();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int index_;
    bool shown_ = false;
    EntranceEffect* effect_;
    SpringAnimation* animation_;
};
