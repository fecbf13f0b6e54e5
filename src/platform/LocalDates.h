#pragma once

#include <QDate>
#include <QDateTime>

// Dates of instants in the system time zone, for converting long lists. The zone is read once,
// when the converter is made; QDateTime::toLocalTime reads it again for every conversion, which
// dominates the cost of a whole history.
class LocalDates {
public:
    LocalDates();
    QDate date(const QDateTime& instant) const;
};
