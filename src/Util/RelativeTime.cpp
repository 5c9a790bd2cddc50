/*
 * Words the distance between two moments as an amount of one unit, rounded down, such as "3 days
 * ago" or "in 2 hours". Below a week the elapsed seconds alone choose the unit; from a week on,
 * calendar months in local time decide between weeks, months and years.
 */
#include "Util/RelativeTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <limits>

namespace RelativeTime {

namespace {

// The values index unitTexts, so both must keep the same order.
enum class Unit { second, minute, hour, day, week, month, year };

// Plural texts: the application's translator (EnglishPlurals at the least) gives each count its form.
constexpr const char* unitTexts[] = {
    QT_TRANSLATE_NOOP("RelativeTime", "%n second(s)"), QT_TRANSLATE_NOOP("RelativeTime", "%n minute(s)"),
    QT_TRANSLATE_NOOP("RelativeTime", "%n hour(s)"), QT_TRANSLATE_NOOP("RelativeTime", "%n day(s)"),
    QT_TRANSLATE_NOOP("RelativeTime", "%n week(s)"), QT_TRANSLATE_NOOP("RelativeTime", "%n month(s)"),
    QT_TRANSLATE_NOOP("RelativeTime", "%n year(s)"),
};

QString unitText(Unit unit, qint64 n)
{
    // translate takes the count as an int, so a larger one is capped, not wrapped.
    return QCoreApplication::translate("RelativeTime", unitTexts[int(unit)], nullptr,
        int(std::min<qint64>(n, std::numeric_limits<int>::max())));
}

QDateTime local(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)));
}

// Whole calendar months from `earlier` to `later` (earlier <= later).
qint64 wholeMonths(const QDateTime& earlier, const QDateTime& later)
{
    const QDate a = earlier.date();
    const QDate b = later.date();
    // From 31 January to 1 March this gives 2, but two months after 31 January is 31 March, so the
    // check below takes it back to 1.
    qint64 months = qint64(b.year() - a.year()) * 12 + (b.month() - a.month());
    // Not yet a whole month when the later day (or time of day) comes before the earlier one.
    if (months > 0 && earlier.addMonths(int(months)) > later)
        --months;
    return months;
}

} // namespace

QString phrase(double date, double now)
{
    // Converting a NaN or an infinity to an integer is undefined, so such input ends here as zero
    // seconds.
    if (!std::isfinite(date) || !std::isfinite(now))
        return unitText(Unit::second, 0);
    const bool future = date > now;
    const double seconds = std::fabs(now - date);
    const QDateTime earlier = local(std::min(date, now));
    const QDateTime later = local(std::max(date, now));

    Unit unit = Unit::second;
    qint64 n = qint64(seconds);
    if (seconds >= 86400 * 7) {
        // 1 May to 31 May is 30 days but no whole month, so it becomes 4 weeks; 13 whole months
        // become 1 year.
        const qint64 months = wholeMonths(earlier, later);
        if (months >= 12) {
            unit = Unit::year;
            n = months / 12;
        } else if (months >= 1) {
            unit = Unit::month;
            n = months;
        } else {
            unit = Unit::week;
            n = qint64(seconds / (86400 * 7));
        }
    } else if (seconds >= 86400) {
        unit = Unit::day;
        n = qint64(seconds / 86400);
    } else if (seconds >= 3600) {
        unit = Unit::hour;
        n = qint64(seconds / 3600);
    } else if (seconds >= 60) {
        unit = Unit::minute;
        n = qint64(seconds / 60);
    }
    const QString amount = unitText(unit, n);
    return future ? QCoreApplication::translate("RelativeTime", "in %1").arg(amount)
                  : QCoreApplication::translate("RelativeTime", "%1 ago").arg(amount);
}

} // namespace RelativeTime
