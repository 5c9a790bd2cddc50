/*
 * Measures and draws a key and its label side by side; size and paintKeyHint use the same fonts,
 * rounding and spacing, so a caller that reserves size() gets text that fits.
 */
#include "Panel/Views/KeyHint.h"

#include <QFontMetricsF>
#include <cmath>

#include "Panel/Views/PanelChrome.h"
#include "Platform/Fonts.h"

QFont KeyHint::keyFont()
{
    return Fonts::ui(11, Fonts::Weight::Medium);
}

QFont KeyHint::labelFont()
{
    return panelCaptionFont();
}

QSizeF KeyHint::size() const
{
    const QFontMetricsF keyMetrics(keyFont()), labelMetrics(labelFont());
    const double width = std::ceil(keyMetrics.horizontalAdvance(key)) + spacing
        + std::ceil(labelMetrics.horizontalAdvance(label));
    return {width, std::ceil(std::max(keyMetrics.height(), labelMetrics.height()))};
}

// With ascent 10, descent 3 and centre 20 the baseline is 23.5: the text spans 13.5 to 26.5,
// centred on 20.
double centredBaseline(const QFont& font, double centreY)
{
    const QFontMetricsF m(font);
    return centreY + (m.ascent() - m.descent()) / 2;
}

void paintKeyHint(QPainter& painter, const QPointF& origin, const KeyHint& hint, const Appearance& appearance)
{
    const QFont keyFont = KeyHint::keyFont(), labelFont = KeyHint::labelFont();
    painter.save();
    painter.setFont(keyFont);
    painter.setPen(appearance.level(Appearance::Level::Tertiary));
    painter.drawText(QPointF(origin.x(), centredBaseline(keyFont, origin.y())), hint.key);
    // The key's advance is rounded up as in size(): 7.2 becomes 8, which puts the label 12 past
    // the origin.
    const double labelX = origin.x() + std::ceil(QFontMetricsF(keyFont).horizontalAdvance(hint.key)) + KeyHint::spacing;
    painter.setFont(labelFont);
    painter.setPen(panelCaptionColor(appearance));
    painter.drawText(QPointF(labelX, centredBaseline(labelFont, origin.y())), hint.label);
    painter.restore();
}
