#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Records the git processes the program starts, through git's own trace2 event log.
// While an instance lives, every git child writes its start event to a private file.
// Only runs with the program's fixed prefix count; the test's own git calls are skipped.
class GitTrace {
public:
    GitTrace();
    ~GitTrace();
    GitTrace(const GitTrace&) = delete;
    GitTrace& operator=(const GitTrace&) = delete;

    // Arguments after the fixed prefix, one list per run, oldest first.
    QList<QStringList> commands() const;
    // Runs whose first argument is the subcommand.
    int count(const QString& subcommand) const;
    void clear();

private:
    QTemporaryDir m_dir;
    QString m_file;
};
