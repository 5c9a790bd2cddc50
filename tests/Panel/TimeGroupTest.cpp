/*
 * Checks which section a clip's time falls into, seen from a given "now", and how the sections are
 * titled and compared. Both times are seconds since the epoch, but the sections depend on local
 * days, so the fixture fixes the time zone for each test and puts the old one back afterwards.
 * Expected times are built from wall-clock values in that zone.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "Panel/TimeGroup.h"

namespace {

// Local wall-clock time in Berlin, which has a daylight-saving change on 31 March 2024.
double berlin(int y, int mo, int d, int h, int mi, int s = 0)
{
    // QDateTime reads these values as local time, so the result is right only between SetUp and
    // TearDown. Noon on 10 January 2024 is 11:00 UTC.
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch());
}

class TimeGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = getenv("TZ"))
            previousTZ = tz;
        setenv("TZ", "Europe/Berlin", 1);
        // Makes the C library take up the changed variable; setting it alone need not be enough.
        tzset();
    }
    void TearDown() override
    {
        if (previousTZ)
            setenv("TZ", previousTZ->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Empty when the variable was not set at all, so that TearDown removes it instead of leaving
    // an empty one.
    std::optional<std::string> previousTZ;
};

using C = TimeGroup::Case;

} // namespace

TEST_F(TimeGroupTest, GroupsAgainstAFixedNow)
{
    const double noon = berlin(2024, 1, 10, 12, 0);
    const double halfPastMidnight = berlin(2024, 1, 11, 0, 30);
    const double saturdayNoon = berlin(2024, 1, 13, 12, 0);
    const double afterDst = berlin(2024, 4, 6, 12, 0); // Saturday, a week after the change
    // An age under an hour wins over the change of day: 23:50 seen at 00:30 is 40 minutes old and
    // recent, while 22:00 is yesterday. The week is counted by the calendar. From 11:59 on 30
    // March to noon on 6 April only 167 hours and a minute pass, as the clock skips an hour, yet
    // that is more than seven calendar days and so "earlier".
    const struct {
        const char* label;
        double now;
        double date;
        C expected;
        const char* month; // for the month sections, in an English locale
    } rows[] = {
        {"59 minutes ago", noon, noon - 59 * 60, C::recent, ""},
        {"in the future", noon, noon + 7200, C::recent, ""},
        {"exactly an hour ago", noon, noon - 3600, C::earlierToday, ""},
        {"23:50 the day before at 00:30", halfPastMidnight, berlin(2024, 1, 10, 23, 50), C::recent, ""},
        {"22:00 the day before at 00:30", halfPastMidnight, berlin(2024, 1, 10, 22, 0), C::yesterday, ""},
        {"the day before yesterday", noon, berlin(2024, 1, 8, 9, 0), C::thisWeek, ""},
        {"Sunday six days before Saturday", saturdayNoon, berlin(2024, 1, 7, 12, 0), C::thisWeek, ""},
        {"seven calendar days to the second", saturdayNoon, berlin(2024, 1, 6, 12, 0), C::earlier, "January 2024"},
        {"a month earlier", saturdayNoon, berlin(2023, 12, 20, 8, 0), C::earlier, "December 2023"},
        {"across DST: 12:30 a week earlier", afterDst, berlin(2024, 3, 30, 12, 30), C::thisWeek, ""},
        {"across DST: 11:59 a week earlier", afterDst, berlin(2024, 3, 30, 11, 59), C::earlier, "March 2024"},
    };
    // Month names follow the system's language, so the titles are compared only in English; the
    // section itself is checked in any language.
    const QLocale::Language language = QLocale::system().language();
    const bool english = language == QLocale::English || language == QLocale::C;
    for (const auto& r : rows) {
        const TimeGroup got(r.date, r.now);
        EXPECT_EQ(got.kind, r.expected) << r.label;
        if (r.expected == C::earlier && english) {
            EXPECT_EQ(got.title(), r.month) << r.label;
        }
    }
}

// Exactly seven days old is in its month, a millisecond younger is this week, whatever the fraction of a
// millisecond the clock shows.
TEST_F(TimeGroupTest, TheWeekLineIgnoresTheSubMillisecondClock)
{
    const double saturdayNoon = berlin(2024, 1, 13, 12, 0);
    for (const double fraction : {0.0, 0.0001, 0.0004, 0.0005, 0.0009, 0.1234567}) {
        SCOPED_TRACE(fraction);
        const double now = saturdayNoon + fraction;
        // No clock change falls in this week, so 7 × 86400 seconds are exactly seven calendar
        // days.
        EXPECT_EQ(TimeGroup(now - 7 * 86400, now).kind, C::earlier);
        EXPECT_EQ(TimeGroup(now - 7 * 86400 + 0.001, now).kind, C::thisWeek);
    }
}

TEST_F(TimeGroupTest, TitlesAndEquality)
{
    const double noon = berlin(2024, 1, 10, 12, 0);
    EXPECT_EQ(TimeGroup(noon, noon).title(), "Recent");
    EXPECT_EQ(TimeGroup(noon - 7200, noon).title(), "Earlier today");
    EXPECT_EQ(TimeGroup(noon - 86400, noon).title(), "Yesterday");
    EXPECT_EQ(TimeGroup(noon - 3 * 86400, noon).title(), "Earlier this week");
    // Two month sections are equal only if their month is, though both are of the same kind.
    EXPECT_EQ(TimeGroup::earlier("May 2020"), TimeGroup::earlier("May 2020"));
    EXPECT_NE(TimeGroup::earlier("May 2020"), TimeGroup::earlier("June 2020"));
    // The year is written without digit grouping whatever the locale.
    EXPECT_TRUE(TimeGroup::monthText(berlin(2024, 3, 5, 10, 0)).endsWith(" 2024"));
}
