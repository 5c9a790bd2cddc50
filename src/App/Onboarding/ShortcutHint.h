#pragma once

#include "Platform/Appearance.h"

#include <QWidget>

class SpringAnimation;

// Under the summon screen's text: "Try it now — press it." until the panel shortcut has been pressed,
// then "That is the whole app." with a green check. The change swaps the two: the new hint grows from
// 94 % while fading in as the old one shrinks to 94 % and fades out. Where another program holds the
// shortcut, pressing it cannot work: the hint says so instead of asking for it.
class ShortcutHint final : public QWidget {
    Q_OBJECT

public:
    static QString waitingText();
    static QString doneText();
    // The shortcut's name, e.g. "Super+Shift+V".
    static QString takenText(const QString& shortcut);

    ShortcutHint(bool pressed, const Appearance& appearance, QWidget* parent = nullptr);

    bool pressed() const { return pressed_; }
    QString currentText() const { return pressed_ ? doneText() : !taken_.isEmpty() ? takenText(taken_) : waitingText(); }
    void setPressed(bool pressed);
    // Another program holds the shortcut of that name; empty when none does.
    void setTaken(const QString& shortcut);
    void setAppearance(const Appearance& appearance);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintHint(QPainter& painter, bool pressed, double visibility) const;

    bool pressed_;
    QString taken_;
    Appearance appearance_;
    SpringAnimation* swap_; // 1 shows the current hint fully
};
