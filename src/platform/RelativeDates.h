#pragma once

#include <QDateTime>
#include <QString>

// Dates told relative to the present, the way people say them: "now", "5 minutes ago",
// "yesterday", "3 days ago", "last week", "in 2 hours". The largest whole unit between the two
// instants is named (years and months by the calendar in the system time zone, shorter units by
// elapsed time); one unit back or ahead uses its name ("yesterday", "last month", "tomorrow").
// Every list and conversation that shows such dates goes through here, so they all read alike.
namespace RelativeDates {

QString format(const QDateTime& date, const QDateTime& now);
// Against the current time, as of the moment it is called (call it when drawing).
QString format(const QDateTime& date);

} // namespace RelativeDates
