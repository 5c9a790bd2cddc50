#include "Panel/TimeGroup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace {

QDateTime localTime(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(seconds * 1000.0)));
}

} // namespace

TimeGroup::TimeGroup(double date, double now)
{
    if (now - date < 3600) {
        kind = Case::recent;
        return;
    }
    // Today and yesterday are judged against `now` too (the same as the clock's day when `now` is the
    // current time, and testable near midnight).
    const QDateTime nowTime = localTime(now);
    const QDate day = localTime(date).date();
    if (day == nowTime.date()) {
        kind = Case::earlierToday;
        return;
    }
    if (day == nowTime.date().addDays(-1)) {
        kind = Case::yesterday;
        return;
    }
    // Seven calendar days back keeps the wall-clock time across a daylight-saving change. Both sides are
    // whole milliseconds, so the sub-millisecond part of the clock cannot move an item across the line.
    const QDateTime weekAgo = nowTime.addDays(-7);
    if (weekAgo.isValid() && localTime(date).toMSecsSinceEpoch() > weekAgo.toMSecsSinceEpoch()) {
        kind = Case::thisWeek;
        return;
    }
    kind = Case::earlier;
    month = monthText(date);
}

TimeGroup TimeGroup::earlier(const QString& month)
{
    TimeGroup g;
    g.kind = Case::earlier;
    g.month = month;
    return g;
}

QString TimeGroup::title() const
{
    switch (kind) {
    case Case::recent: return QCoreApplication::translate("TimeGroup", "Recent");
    case Case::earlierToday: return QCoreApplication::translate("TimeGroup", "Earlier today");
    case Case::yesterday: return QCoreApplication::translate("TimeGroup", "Yesterday");
    case Case::thisWeek: return QCoreApplication::translate("TimeGroup", "Earlier this week");
    case Case::earlier: return month;
    }
    return month;
}

QString TimeGroup::monthText(double date)
{
    // The standalone month name (not the genitive form some languages use inside dates) and the year
    // without digit grouping.
    const QDate d = localTime(date).date();
    return QLocale::system().standaloneMonthName(d.month(), QLocale::LongFormat) + QLatin1Char(' ')
        + QString::number(d.year());
}
