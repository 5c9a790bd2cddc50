#pragma once

#include <QColor>
#include <QLabel>
#include <optional>

#include "Platform/Fonts.h"

// A label of the settings window: always plain text (names, ids and messages from outside are never
// read as markup), in the system font at a pixel size, coloured at a foreground level of its parent's
// palette or in a colour of its own, and kept so when the palette changes (light and dark).
class SettingsLabel final : public QLabel {
    Q_OBJECT

public:
    enum class Tone { primary, secondary, tertiary };

    SettingsLabel(const QString& text, int pixelSize, Fonts::Weight weight = Fonts::Weight::Regular,
                  Tone tone = Tone::primary, QWidget* parent = nullptr);

    void setTone(Tone tone);
    // A colour of its own instead of the tone; none goes back to the tone.
    void setColor(const std::optional<QColor>& color);
    QColor color() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    Tone tone_;
    std::optional<QColor> color_;
    bool restyling_ = false;
};
