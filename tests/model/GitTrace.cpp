/*
 * Lets tests see which git commands were run, by having git write its trace events to a scratch
 * file and reading them back. The variable is set for the whole process, so the object must exist
 * before the commands of interest start.
 */
#include "GitTrace.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

GitTrace::GitTrace()
    : m_dir(TestEnvironment::scratchRoot() + QStringLiteral("/trace-XXXXXX"))
    , m_file(m_dir.filePath(QStringLiteral("events.json"))) {
    qputenv("GIT_TRACE2_EVENT", m_file.toUtf8());
}

GitTrace::~GitTrace() {
    qunsetenv("GIT_TRACE2_EVENT");
}

QList<QStringList> GitTrace::commands() const {
    QList<QStringList> result;
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    // The empty piece after the last newline parses to an empty object and is skipped as not being
    // a start event.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")).toString() != QStringLiteral("start"))
            continue;
        if (event.value(QStringLiteral("sid")).toString().contains(QLatin1Char('/')))
            continue; // started by git itself
        QStringList argv;
        for (const QJsonValue& value : event.value(QStringLiteral("argv")).toArray())
            argv << value.toString();
        const qsizetype prefixEnd = argv.indexOf(QStringLiteral("--no-pager"));
        if (prefixEnd < 0)
            continue; // the test's own git
        // Drops everything through --no-pager, so "git --no-pager fetch origin" becomes {"fetch",
        // "origin"}.
        result << argv.mid(prefixEnd + 1);
    }
    return result;
}

int GitTrace::count(const QString& subcommand) const {
    int n = 0;
    // Only the first remaining argument counts, so "--literal-pathspecs diff" is not counted as
    // "diff".
    for (const QStringList& command : commands())
        if (!command.isEmpty() && command.first() == subcommand)
            ++n;
    return n;
}

void GitTrace::clear() {
    QFile::remove(m_file);
}
