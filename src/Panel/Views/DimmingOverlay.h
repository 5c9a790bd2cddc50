#pragma once

#include <QWidget>
#include <functional>

// The black laid over the list card while the expanded card is up. Only then does it take clicks, and a
// click on it collapses the card; otherwise clicks pass through it to the list card.
class DimmingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DimmingOverlay(std::function<void()> onClick, QWidget* parent = nullptr);

    void setDimming(double opacity, double cornerRadius);
    void setTakesClicks(bool takes);
    double dimming() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
    double opacity_ = 0;
    double radius_ = 24;
};
