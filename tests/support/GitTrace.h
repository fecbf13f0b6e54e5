#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Records the built-in commands of every git child started while it lives, through
// GIT_TRACE, so a test can check the exact argument list the code under test passed
// (the global options before the command are not part of the record).
class GitTrace {
public:
    GitTrace();
    ~GitTrace();
    GitTrace(const GitTrace&) = delete;
    GitTrace& operator=(const GitTrace&) = delete;

    // Every recorded command, oldest first, without the leading "git".
    QList<QStringList> commands() const;
    // Only the commands whose first argument is `name` (e.g. "push").
    QList<QStringList> commands(const QString& name) const;
    void clear() const;

private:
    QTemporaryDir m_dir;
    QString m_file;
};
