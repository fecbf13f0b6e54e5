#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the gh executable. Each run appends its arguments (one per line, then a
// line "--") to args.log and its standard input to stdin.log; what it prints and its exit
// code come from the first reply whose key is a prefix of its joined arguments.
class FakeGh {
public:
    FakeGh();

    QString executable() const;
    // Reply for runs whose arguments, joined with spaces, start with argumentPrefix.
    void reply(const QString& argumentPrefix, const QByteArray& standardOutput, int exitCode = 0,
               const QByteArray& standardError = {});
    // Forgets every reply (later runs fail until new replies are given); the logs stay.
    void clearReplies();
    // Each recorded run's argument list, oldest first.
    QList<QStringList> runs() const;
    // How many recorded runs began with these arguments.
    int runsOf(const QStringList& start) const;
    QByteArray standardInput() const;
    QString directory() const { return m_dir.path(); }

private:
    void writeScript() const;
    struct Reply {
        QString prefix;
        QByteArray out;
        QByteArray err;
        int code;
    };
    QList<Reply> m_replies;
    QTemporaryDir m_dir;
};
