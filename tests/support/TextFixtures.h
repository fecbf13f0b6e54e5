#pragma once

#include "git/GitTypes.h"

#include <QString>
#include <QStringList>

// Each entry followed by a NUL, as git's -z listings print them.
inline QString nulTerminated(const QStringList& entries) {
    QString text;
    for (const QString& entry : entries)
        text += entry + QChar(u'\0');
    return text;
}

// The short names of sidebar rows, in order.
inline QStringList refNames(const QList<SidebarRef>& rows) {
    QStringList result;
    for (const SidebarRef& row : rows)
        result << row.ref.name;
    return result;
}
