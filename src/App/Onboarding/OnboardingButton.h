#pragma once

#include "Platform/Appearance.h"

#include <QAbstractButton>

class QKeyEvent;

// The onboarding's push buttons, drawn to match its cards: `link` (a plain accent-coloured word, the
// Back button), `prominent` (filled with the accent, large: Next and Get Started) and `small` (a bordered
// button of the small control size, in a setup row).
class OnboardingButton final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { link, prominent, small };

    OnboardingButton(const QString& text, Style style, const Appearance& appearance, QWidget* parent = nullptr);

    Style style() const { return style_; }
    // Drawn fully transparent and unusable while it keeps its place in the layout.
    void setHiddenInPlace(bool hidden);
    bool isHiddenInPlace() const { return hiddenInPlace_; }
    void setAppearance(const Appearance& appearance);
    QSize sizeHint() const override;
    // Return or Enter without modifiers: what presses the focused control, as Space does.
    static bool isActivationKey(const QKeyEvent& event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFont buttonFont() const;

    Style style_;
    bool hiddenInPlace_ = false;
    Appearance appearance_;
};
