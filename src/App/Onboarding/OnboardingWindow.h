#pragma once

#include <QWidget>

// The onboarding's own borderless window, 560 × 566: it draws nothing itself (the card does), can be
// moved by dragging anywhere on its background, and closes on Escape. Every close, by whatever path,
// is announced once through closing() before the window goes.
class OnboardingWindow final : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingWindow(QWidget* parent = nullptr);

    // The content fills the window.
    void setContent(QWidget* content);
    // Without a compositor transparent corners would paint black: the window is cut to the card.
    void updateMask(bool compositing);

Q_SIGNALS:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_ = nullptr;
};
