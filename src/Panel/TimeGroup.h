#pragma once

#include <QString>

// The time section of a date in the browse list, relative to a reference time, in the local calendar.
struct TimeGroup {
    enum class Case { earlier, recent, earlierToday, yesterday, thisWeek };

    Case kind = Case::recent;
    QString month; // earlier only: "March 2024"

    TimeGroup() = default;
    TimeGroup(double date, double now);

    static TimeGroup earlier(const QString& month);

    // Section id and title: "Recent", "Earlier today", "Yesterday", "Earlier this week" or the month text.
    QString title() const;

    // The month text of a date in the user's locale and time zone: full month name, space, four-digit year.
    static QString monthText(double date);

    bool operator==(const TimeGroup&) const = default;
};
