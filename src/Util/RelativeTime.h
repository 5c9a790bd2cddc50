#pragma once

#include <QString>

// How long ago something happened, in words: the largest whole calendar unit between the two times, in
// full ("1 minute ago", "3 hours ago", "2 days ago", "1 week ago", "5 months ago", "2 years ago"); a
// time after `now` reads forwards ("in 2 minutes"). Times are seconds since 1970; months and years are
// counted on the local calendar.
namespace RelativeTime {

QString phrase(double date, double now);

} // namespace RelativeTime
