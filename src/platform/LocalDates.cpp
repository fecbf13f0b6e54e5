/*
 * Turns an instant into a local calendar date through the C library, falling back to Qt where that
 * fails or does not exist.
 */
#include "platform/LocalDates.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <ctime>
#endif

LocalDates::LocalDates() {
#ifdef Q_OS_UNIX
    tzset();
#endif
}

QDate LocalDates::date(const QDateTime& instant) const {
    if (!instant.isValid())
        return {};
#ifdef Q_OS_UNIX
    // The same conversion Qt's local time uses, without re-reading the zone.
    const qint64 ms = instant.toMSecsSinceEpoch();
    // Rounds down, not toward zero, so -1 ms gives second -1, still the day before the epoch.
    const qint64 seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    const time_t t = time_t(seconds);
    struct tm local;
    if (qint64(t) == seconds && localtime_r(&t, &local))
        return QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
#endif
    return instant.toLocalTime().date();
}
