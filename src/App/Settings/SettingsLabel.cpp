/*
 * Keeps a label's text colour in step with its parent's palette by writing that colour into the
 * label's own palette. The setters and the palette or parent changes end in restyle(), which takes
 * the colour from color().
 */
#include "App/Settings/SettingsLabel.h"

#include <QApplication>
#include <QEvent>

#include "App/Settings/SettingsStyle.h"

SettingsLabel::SettingsLabel(const QString& text, int pixelSize, Fonts::Weight weight, Tone tone, QWidget* parent)
    : QLabel(parent)
    , tone_(tone)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(SettingsStyle::font(pixelSize, weight));
    restyle();
}

void SettingsLabel::setTone(Tone tone)
{
    tone_ = tone;
    restyle();
}

void SettingsLabel::setColor(const std::optional<QColor>& color)
{
    color_ = color;
    restyle();
}

QColor SettingsLabel::color() const
{
    if (color_)
        return *color_;
    // The label's own WindowText already holds what restyle() wrote, so a tone derived from it
    // would build on an earlier tone.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    switch (tone_) {
    case Tone::secondary:
        return SettingsStyle::secondaryText(base);
    case Tone::tertiary:
        return SettingsStyle::tertiaryText(base);
    case Tone::primary:
        break;
    }
    return base.color(QPalette::WindowText);
}

void SettingsLabel::restyle()
{
    // setPalette() below can send a PaletteChange that leads back here through changeEvent(); the
    // flag ends that nested call at once.
    if (restyling_)
        return;
    restyling_ = true;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color());
    setPalette(p);
    restyling_ = false;
}

void SettingsLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        restyle();
    QLabel::changeEvent(event);
}
