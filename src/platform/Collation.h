#pragma once

#include <QString>

// The ordering used for names shown to the user, as file managers order file names:
// case-insensitive, runs of digits compared by value, in the current locale ("v2" < "v10").
// Safe to call from any thread.
int localizedStandardCompare(const QString& a, const QString& b);

inline bool localizedStandardLess(const QString& a, const QString& b) {
    return localizedStandardCompare(a, b) < 0;
}
