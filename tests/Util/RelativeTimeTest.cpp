/*
 * Checks the wording of time spans and file sizes against tables of inputs and expected phrases.
 * Both tests use fixed inputs, and the current time is passed in, so the results do not depend on
 * the day they run.
 */
#include <QDateTime>
#include <gtest/gtest.h>

#include "Support/QtPrinters.h"
#include "Util/ByteCount.h"
#include "Util/RelativeTime.h"

TEST(RelativeTime, TheLargestWholeUnitInFull)
{
    // Noon local time, away from daylight-saving changes.
    const double now = QDateTime(QDate(2026, 6, 15), QTime(12, 0)).toSecsSinceEpoch();
    // Steps by calendar days at local noon instead of by 86400 seconds, so a clock change in
    // between does not shift the hour.
    const auto daysBefore = [&](int days) {
        return double(QDateTime(QDate(2026, 6, 15).addDays(-days), QTime(12, 0)).toSecsSinceEpoch());
    };
    // Units round down: 119 seconds are 1 minute. Months follow the calendar: from noon on 15 May
    // to noon on 15 June is 1 month, but starting a minute later leaves 30 whole days, hence 4
    // weeks.
    const struct { double date; const char* expected; } table[] = {
        {now - 1, "1 second ago"},
        {now - 59, "59 seconds ago"},
        {now - 60, "1 minute ago"},
        {now - 119, "1 minute ago"},
        {now - 3599, "59 minutes ago"},
        {now - 3600, "1 hour ago"},
        {now - 86399, "23 hours ago"},
        {daysBefore(1), "1 day ago"},
        {daysBefore(6), "6 days ago"},
        {daysBefore(7), "1 week ago"},
        {daysBefore(29), "4 weeks ago"},
        {double(QDateTime(QDate(2026, 5, 15), QTime(12, 0)).toSecsSinceEpoch()), "1 month ago"},
        {double(QDateTime(QDate(2026, 5, 15), QTime(12, 1)).toSecsSinceEpoch()), "4 weeks ago"},
        {double(QDateTime(QDate(2025, 7, 1), QTime(12, 0)).toSecsSinceEpoch()), "11 months ago"},
        {double(QDateTime(QDate(2025, 6, 15), QTime(12, 0)).toSecsSinceEpoch()), "1 year ago"},
        {double(QDateTime(QDate(2020, 1, 1), QTime(12, 0)).toSecsSinceEpoch()), "6 years ago"},
        {now + 120, "in 2 minutes"},
    };
    for (const auto& r : table)
        EXPECT_EQ(RelativeTime::phrase(r.date, now), QString(r.expected)) << r.expected;
}

TEST(ByteCount, DecimalUnitsWithOneAndTwoDecimalsForLargerUnits)
{
    // Sizes round to the nearest: 1499 gives 1 KB, and 999999 would be 1000 KB, so it moves up to
    // 1 MB. MB show up to one decimal (1.55 becomes 1.6) and GB up to two, with trailing zeros
    // dropped.
    const struct { int64_t bytes; const char* expected; } table[] = {
        {1, "1 byte"},
        {2, "2 bytes"},
        {532, "532 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {12345, "12 KB"},
        {999499, "999 KB"},
        {999999, "1 MB"},
        {1000000, "1 MB"},
        {1550000, "1.6 MB"},
        {2250000000LL, "2.25 GB"},
        {1200000000LL, "1.2 GB"},
        {3000000000000LL, "3 TB"},
    };
    for (const auto& r : table)
        EXPECT_EQ(ByteCount::fileSize(r.bytes), QString(r.expected)) << r.bytes;
}
