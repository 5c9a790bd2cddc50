#include "Util/EnglishPlurals.h"

#include <QCoreApplication>

void EnglishPlurals::install()
{
    static EnglishPlurals plurals;
    QCoreApplication::installTranslator(&plurals);
}

QString EnglishPlurals::translate(const char*, const char* sourceText, const char*, int n) const
{
    // Texts without a count, or without the marker, are left to Qt: a null answer says "not mine".
    if (n < 0 || !sourceText)
        return {};
    QString text = QString::fromUtf8(sourceText);
    if (!text.contains(QLatin1String("(s)")))
        return {};
    return text.replace(QLatin1String("(s)"), n == 1 ? QString() : QStringLiteral("s"));
}
