/*
 * Measures text by laying it out afresh on each call and keeping nothing afterwards. One shared
 * instance, made on first use, serves system(). Both measurements get their font from qtFont, so a
 * line height and a wrapped height for the same Font agree on family, size and weight.
 */
#include "Panel/Views/SystemTextMeasurer.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

const TextMeasurer& TextMeasurer::system()
{
    static const SystemTextMeasurer measurer;
    return measurer;
}

QFont SystemTextMeasurer::qtFont(const Font& font)
{
    QFont f = QFontDatabase::systemFont(font.monospace ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    f.setPixelSize(int(font.pixelSize)); // one point is one logical pixel
    f.setWeight(font.semibold ? QFont::DemiBold : QFont::Normal);
    return f;
}

double SystemTextMeasurer::height(const QString& text, double width, const Font& font, double lineSpacing) const
{
    // QTextLayout breaks lines only at U+2028; line feeds would otherwise count as spaces.
    QString laidOut = text;
    // Pairs are joined first, or each would become two breaks: "a\r\nb" has to give two lines, not
    // three.
    laidOut.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar& c : laidOut)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029))
            c = QChar::LineSeparator;
    QTextLayout layout(laidOut, qtFont(font));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Makes line.height() count the font's leading too.
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        // Spacing goes between lines only: three lines of 20 with a spacing of 4 come to 68, not
        // 72.
        if (lines > 0)
            y += lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return y;
}

double SystemTextMeasurer::lineHeight(const Font& font) const
{
    return QFontMetricsF(qtFont(font)).height();
}
