/*
 * Compares names through a per-thread QCollator that ignores case and orders runs of digits by
 * value.
 */
#include "platform/Collation.h"

#include <QCollator>
#include <QLocale>

namespace {
// Qt's collator ignores numeric mode in the C/POSIX locale, so collate there as US English.
QLocale collatingLocale() {
    const QLocale locale;
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

const QCollator& collator() {
    thread_local QCollator instance;
    thread_local QString instanceLocale;
    const QLocale locale = collatingLocale();
    // The collator is rebuilt only when the name of the default locale differs from the one it was
    // made for; an empty name marks the thread's first call.
    if (instanceLocale != locale.name() || instanceLocale.isEmpty()) {
        instance = QCollator(locale);
        instance.setNumericMode(true);
        instance.setCaseSensitivity(Qt::CaseInsensitive);
        instanceLocale = locale.name();
    }
    return instance;
}
} // namespace

int localizedStandardCompare(const QString& a, const QString& b) {
    const int result = collator().compare(a, b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}
