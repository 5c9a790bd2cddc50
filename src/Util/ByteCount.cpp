/*
 * Turns a byte count into text by dividing by 1,000 until the rounded figure is below 1,000, then
 * trimming it and placing it with its unit in a translatable pattern.
 */
#include "Util/ByteCount.h"

#include <QCoreApplication>
#include <QLocale>
#include <array>
#include <cmath>

namespace ByteCount {

namespace {

struct Unit {
    const char* name;
    int decimals;
};

// Ascending, one division by 1,000 apart; the last unit takes whatever is left, however large.
constexpr std::array<Unit, 5> units = {{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}}};

QString number(double value, int decimals)
{
    QString text = QLocale().toString(value, 'f', decimals);
    // Only decimals are trimmed: "2.50" becomes "2.5" and "3.00" becomes "3", but a whole "120"
    // must keep its zero.
    if (decimals > 0) {
        const QString point = QLocale().decimalPoint();
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

QString fileSize(int64_t bytes)
{
    if (bytes == 1)
        return QCoreApplication::translate("ByteCount", "%1 byte").arg(bytes);
    if (std::llabs(bytes) < 1000)
        return QCoreApplication::translate("ByteCount", "%1 bytes").arg(bytes);
    double value = double(bytes) / 1000;
    for (size_t i = 0; i < units.size(); ++i) {
        // 1,250,000 bytes are 1,250 KB, too many, then 1.25 MB: 12.5 rounds to 13, giving "1.3
        // MB".
        const double scale = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(value * scale) / scale;
        // 999,999 bytes round to "1,000 KB": show it as the next unit instead.
        if (std::fabs(rounded) < 1000 || i + 1 == units.size())
            return QCoreApplication::translate("ByteCount", "%1 %2")
                .arg(number(rounded, units[i].decimals), QString::fromLatin1(units[i].name));
        value /= 1000;
    }
    return {};
}

} // namespace ByteCount
