/*
 * Escapes the text first and adds break tags afterwards, so those stay markup.
 */
#include "Panel/Views/PlainTooltip.h"

QString plainTooltip(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<qt>") + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
        + QStringLiteral("</qt>");
}
