#pragma once

#include "Platform/Appearance.h"

#include <QWidget>

class SpringAnimation;

// The page indicator: one small capsule per page, the current one wide and in the accent colour. A
// change of page moves the wide capsule on the state spring. Out-of-range pages leave every dot small.
class PageDots final : public QWidget {
    Q_OBJECT

public:
    static constexpr double spacing = 7;
    static constexpr double dotSize = 6;
    static constexpr double currentWidth = 18;

    PageDots(int count, int current, const Appearance& appearance, QWidget* parent = nullptr);

    int count() const { return count_; }
    int current() const { return current_; }
    void setCurrent(int current);
    void setAppearance(const Appearance& appearance);

    // "Step 1 of 5".
    static QString accessibleText(int current, int count);
    // The capsules at rest for a page: x, width and whether it is the current one.
    static QList<QRectF> dotRects(int count, double position);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
    int current_;
    Appearance appearance_;
    SpringAnimation* position_; // the current page as a moving number
};
