/*
 * Records the built-in git commands run while a GitTrace object lives. The constructor points
 * GIT_TRACE at a file in a temporary directory, which child processes inherit through the
 * environment, and the destructor unsets it. commands() parses that file afresh on each call, so
 * it reflects what has been written so far.
 */
#include "support/GitTrace.h"

#include "support/TestEnvironment.h"

#include <QFile>

namespace {
// Undoes git's shell quoting of one trace line: words divided by spaces, 'quoted'
// runs taken literally, \' and \! outside quotes as the plain character.
QStringList splitQuoted(const QString& line) {
    QStringList words;
    QString word;
    // Tracked apart from the word's text, so that '' counts as an empty word while repeated spaces
    // add none.
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('\''))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char('\'')) {
            quoted = inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            // So 'it'\''s' is read as the single word it's.
            word += line[++i];
            inWord = true;
        } else if (c == QLatin1Char(' ')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}
} // namespace

GitTrace::GitTrace()
    : m_dir(TestEnvironment::scratchRoot() + QStringLiteral("/trace-XXXXXX")) {
    m_file = m_dir.filePath(QStringLiteral("trace.log"));
    qputenv("GIT_TRACE", m_file.toUtf8());
}

GitTrace::~GitTrace() {
    qunsetenv("GIT_TRACE");
}

QList<QStringList> GitTrace::commands() const {
    static const QString marker = QStringLiteral("trace: built-in: git ");
    QList<QStringList> result;
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        const qsizetype at = line.indexOf(marker);
        // Trace lines without the marker are skipped.
        if (at >= 0)
            result.append(splitQuoted(line.mid(at + marker.size())));
    }
    return result;
}

QList<QStringList> GitTrace::commands(const QString& name) const {
    QList<QStringList> result;
    // The first word is the subcommand, such as "status"; the emptiness check guards first().
    for (const QStringList& command : commands())
        if (!command.isEmpty() && command.first() == name)
            result.append(command);
    return result;
}

void GitTrace::clear() const {
    // Git creates the file again when it next traces; until then commands() returns an empty list.
    QFile::remove(m_file);
}
