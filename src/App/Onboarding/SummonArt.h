#pragma once

#include "Model/Shortcut.h"
#include "Platform/Appearance.h"

#include <QList>
#include <QWidget>

class Keycap;
class PanelPortrait;
class SpringAnimation;

// The summon screen's picture: one key per part of the panel shortcut as it is displayed ("Super",
// "Shift", "V"), landing one after another, above a small picture of the panel. When the shortcut is
// pressed the keys are drawn pressed, on the state spring.
class SummonArt final : public QWidget {
    Q_OBJECT

public:
    static constexpr double keySpacing = 9;
    static constexpr double columnSpacing = 16;
    static constexpr double portraitScale = 0.42;

    // The labels of the keys, in order: each modifier of the display, then the key's name whole.
    static QStringList keycapLabels(const Shortcut& shortcut);

    SummonArt(const Shortcut& shortcut, bool pressed, const Appearance& appearance, QWidget* parent = nullptr);

    const QList<Keycap*>& keycaps() const { return keycaps_; }
    PanelPortrait* portrait() const { return portrait_; }
    bool pressed() const { return pressed_; }
    void setPressed(bool pressed);
    void finishEntrance();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double contentHeight() const;

    Appearance appearance_;
    bool pressed_;
    bool started_ = false;
    QList<Keycap*> keycaps_;
    SpringAnimation* press_;
    PanelPortrait* portrait_;
};
