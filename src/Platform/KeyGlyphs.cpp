/*
 * Builds shortcut texts by nesting: a number becomes a key text, `command` puts Ctrl before it,
 * and `tooltipSuffix` adds parentheses.
 */
#include "Platform/KeyGlyphs.h"

#include <QCoreApplication>

QString KeyGlyphs::command(const QString& key)
{
    return QCoreApplication::translate("KeyGlyphs", "Ctrl+%1").arg(key);
}

QString KeyGlyphs::commandNumber(long long number)
{
    return command(QString::number(number));
}

QString KeyGlyphs::tooltipSuffix(const QString& key)
{
    return QStringLiteral(" (%1)").arg(command(key));
}
