/*
 * Puts the distance between two instants into words. format() orders the pair, remembers the
 * direction, and tries units from years down to seconds, taking the first that fits at least once.
 * named() then words the count, with special names for a single day, week, month or year. Months
 * and years come from wholeMonths(), the rest from elapsed seconds.
 */
#include "platform/RelativeDates.h"

#include <QCoreApplication>
#include <cstdlib>

namespace RelativeDates {
namespace {

enum class Unit { Second, Minute, Hour, Day, Week, Month, Year };

// Whole calendar months from the earlier to the later date (local dates and times).
int wholeMonths(const QDateTime& earlier, const QDateTime& later) {
    // The first count ignores days: January 15 to March 10 gives 2, and since March 15 is past the
    // later date it drops to 1. addMonths() stops at the end of a short month, so January 31 to
    // February 28 at the same time is a full month.
    const QDate from = earlier.date();
    const QDate to = later.date();
    int months = (to.year() - from.year()) * 12 + (to.month() - from.month());
    // Not a whole month yet when the later day (or time of day) has not reached the earlier one.
    if (months > 0 && earlier.addMonths(months) > later)
        --months;
    return months;
}

QString named(Unit unit, qint64 count, bool past) {
    if (count == 1) {
        switch (unit) {
        case Unit::Day:
            return past ? QCoreApplication::translate("RelativeDates", "yesterday")
                        : QCoreApplication::translate("RelativeDates", "tomorrow");
        case Unit::Week:
            return past ? QCoreApplication::translate("RelativeDates", "last week")
                        : QCoreApplication::translate("RelativeDates", "next week");
        case Unit::Month:
            return past ? QCoreApplication::translate("RelativeDates", "last month")
                        : QCoreApplication::translate("RelativeDates", "next month");
        case Unit::Year:
            return past ? QCoreApplication::translate("RelativeDates", "last year")
                        : QCoreApplication::translate("RelativeDates", "next year");
        // A single second, minute or hour has no name of its own and gets the numbered wording
        // below, such as "1 minute ago".
        default:
            break;
        }
    }
    QString word;
    switch (unit) {
    case Unit::Second:
        word = count == 1 ? QStringLiteral("second") : QStringLiteral("seconds");
        break;
    case Unit::Minute:
        word = count == 1 ? QStringLiteral("minute") : QStringLiteral("minutes");
        break;
    case Unit::Hour:
        word = count == 1 ? QStringLiteral("hour") : QStringLiteral("hours");
        break;
    // Only plurals are needed from here on, because a count of 1 has already returned.
    case Unit::Day:
        word = QStringLiteral("days");
        break;
    case Unit::Week:
        word = QStringLiteral("weeks");
        break;
    case Unit::Month:
        word = QStringLiteral("months");
        break;
    case Unit::Year:
        word = QStringLiteral("years");
        break;
    }
    const QString amount = QString::number(count) + QLatin1Char(' ') + word;
    return past ? QCoreApplication::translate("RelativeDates", "%1 ago").arg(amount)
                : QCoreApplication::translate("RelativeDates", "in %1").arg(amount);
}

} // namespace

QString format(const QDateTime& date, const QDateTime& now) {
    if (!date.isValid() || !now.isValid())
        return QString();
    // Equal instants count as past, but they end as "now" below.
    const bool past = date <= now;
    const QDateTime earlier = (past ? date : now).toLocalTime();
    const QDateTime later = (past ? now : date).toLocalTime();
    // Never negative, since the pair is already in order; the direction lives only in past.
    const qint64 seconds = earlier.secsTo(later);
    if (seconds < 1)
        return QCoreApplication::translate("RelativeDates", "now");

    // Has to come before the week test, which would otherwise claim every longer span: 45 days
    // would read as 6 weeks.
    const int months = wholeMonths(earlier, later);
    if (months >= 12)
        return named(Unit::Year, months / 12, past);
    if (months >= 1)
        return named(Unit::Month, months, past);
    constexpr qint64 minute = 60;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    // Division drops the remainder, so 13 days is still one week and reads "last week".
    if (seconds >= 7 * day)
        return named(Unit::Week, seconds / (7 * day), past);
    // A day is 24 elapsed hours, not a change of date: something from 23 hours ago reads "23 hours
    // ago" even if it happened on the previous date.
    if (seconds >= day)
        return named(Unit::Day, seconds / day, past);
    if (seconds >= hour)
        return named(Unit::Hour, seconds / hour, past);
    if (seconds >= minute)
        return named(Unit::Minute, seconds / minute, past);
    return named(Unit::Second, seconds, past);
}

QString format(const QDateTime& date) {
    return format(date, QDateTime::currentDateTime());
}

} // namespace RelativeDates
