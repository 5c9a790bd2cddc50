#pragma once

#include "Platform/Appearance.h"

#include <QAbstractButton>
#include <QColor>
#include <optional>

class SpringAnimation;

// An on/off switch of the small control size. Only a click by the user changes it and emits clicked;
// setChecked from code moves the knob without announcing anything a caller could mistake for a choice.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(const Appearance& appearance, QWidget* parent = nullptr);

    void setAppearance(const Appearance& appearance);
    // What the switch sits on where that is not the window's background (a grouped row of Settings):
    // its focus ring contrasts with that too.
    void setBackdrop(const QColor& backdrop);
    // The track is 32 x 18; the 2 points around it hold the focus ring.
    static constexpr int ringMargin = 2;
    QSize sizeHint() const override { return QSize(32 + 2 * ringMargin, 18 + 2 * ringMargin); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void checkStateSet() override;

private:
    Appearance appearance_;
    std::optional<QColor> backdrop_;
    SpringAnimation* knob_;
};
