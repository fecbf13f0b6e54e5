/*
 * Plays the gh program with a generated shell script in a temporary folder. Each change to the
 * replies rewrites the whole script, while the canned output lies beside it in numbered files that
 * the script prints. The script logs arguments and standard input before it looks for a reply, so
 * runs without a matching reply are recorded too. runs(), runsOf() and standardInput() read those
 * logs back from disk.
 */
#include "support/FakeGh.h"

#include "support/TestEnvironment.h"

#include <QFile>

FakeGh::FakeGh()
    : m_dir(TestEnvironment::scratchRoot() + QStringLiteral("/gh-XXXXXX")) {
    // Makes the executable exist from the start; until a reply is given, every run fails with exit
    // code 1.
    writeScript();
}

QString FakeGh::executable() const {
    return m_dir.filePath(QStringLiteral("gh"));
}

// Replies are tried in the order they were given, so an earlier prefix wins over a later, longer
// one. To change an answer, call clearReplies() first.
void FakeGh::reply(const QString& argumentPrefix, const QByteArray& standardOutput, int exitCode,
                   const QByteArray& standardError) {
    // Taken before the append, so it equals the position writeScript() uses for the file names:
    // the first reply owns reply0.out and reply0.err.
    const int index = int(m_replies.size());
    m_replies.append({argumentPrefix, standardOutput, standardError, exitCode});
    auto save = [&](const QString& name, const QByteArray& data) {
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(data);
    };
    save(QStringLiteral("reply%1.out").arg(index), standardOutput);
    save(QStringLiteral("reply%1.err").arg(index), standardError);
    writeScript();
}

void FakeGh::clearReplies() {
    m_replies.clear();
    writeScript();
}

// The script copies its standard input to the end before it answers, so a caller that leaves the
// input open keeps the run waiting.
void FakeGh::writeScript() const {
    QString script = QStringLiteral("#!/bin/sh\n"
                                    "dir=\"$(dirname \"$0\")\"\n"
                                    // One write per run, so runs side by side do not interleave their lines.
                                    "printf '%s\\n' \"$@\" -- >> \"$dir/args.log\"\n"
                                    "cat >> \"$dir/stdin.log\"\n"
                                    "joined=\"$*\"\n");
    for (int i = 0; i < m_replies.size(); ++i) {
        QString prefix = m_replies[i].prefix;
        // A quote inside a single-quoted shell word must close it, add an escaped quote and reopen
        // it: it's becomes it'\''s. The quoted prefix is matched literally; only the star after it
        // is a pattern.
        prefix.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        script += QStringLiteral(
                      "case \"$joined\" in '%1'*) cat \"$dir/reply%2.out\"; cat \"$dir/reply%2.err\" >&2; "
                      "exit %3;; esac\n")
                      .arg(prefix)
                      .arg(i)
                      .arg(m_replies[i].code);
    }
    script += QStringLiteral("echo \"fake gh: no reply for: $joined\" >&2\nexit 1\n");
    QFile file(executable());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(script.toUtf8());
    // Closing writes out the buffered text before the script can be run.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup);
}

// A run counts once its closing "--" line is in the log. The empty piece after the last newline is
// skipped, as blank lines are.
QList<QStringList> FakeGh::runs() const {
    QList<QStringList> result;
    QFile file(m_dir.filePath(QStringLiteral("args.log")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QStringList current;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line == "--") {
            result.append(current);
            current.clear();
        } else if (!line.isEmpty()) {
            current.append(QString::fromUtf8(line));
        }
    }
    return result;
}

int FakeGh::runsOf(const QStringList& start) const {
    int count = 0;
    // mid() stops at the end of a shorter run, which then compares unequal: for {"pr", "list"},
    // the run {"pr"} adds 0 and {"pr", "list", "--json"} adds 1.
    for (const QStringList& run : runs())
        count += run.mid(0, start.size()) == start;
    return count;
}

// The input of all runs, joined without separators; empty when nothing was logged.
QByteArray FakeGh::standardInput() const {
    QFile file(m_dir.filePath(QStringLiteral("stdin.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
