/*
 * Creates throw-away repositories in the scratch folder and drives the real git binary in them.
 * All git calls end in runGitProcess, which starts a child, feeds its input and collects its
 * output. On top of that, runGit expects exit code 0, while gitStatus hands the code back so a
 * test can examine a failing command. The file helpers work directly on disk, and commit then
 * stages whatever they left there.
 */
#include "support/TempRepo.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
// Returns git's own exit code, or -1 when the process could not be started or crashed.
int runGitProcess(const QString& directory, const QStringList& arguments, const QByteArray& input,
                  QString* output, QString* error) {
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/git"));
    QStringList full{QStringLiteral("-C"), directory};
    full << arguments;
    process.setArguments(full);
    process.start();
    if (!process.waitForStarted())
        return -1;
    if (!input.isEmpty())
        process.write(input);
    // Git sees end of file on its standard input, so a command that reads to the end can finish
    // even when there was no input.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    if (error)
        *error = QString::fromUtf8(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
} // namespace

QString runGit(const QString& directory, const QStringList& arguments, const QByteArray& input) {
    QString output, error;
    const int code = runGitProcess(directory, arguments, input, &output, &error);
    // A non-fatal expectation: the test is marked failed, but the caller still gets the output and
    // carries on.
    EXPECT_EQ(code, 0) << "git " << arguments.join(' ').toStdString() << " failed: " << error.toStdString();
    return output;
}

TempRepo::TempRepo(Kind kind)
    : m_dir(TestEnvironment::scratchRoot() + QStringLiteral("/repo-XXXXXX")) {
    // Kind::Empty matches neither branch and stays a plain directory without a repository. Naming
    // the branch main makes the tests independent of git's default.
    if (kind == Kind::Bare)
        git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), QStringLiteral("-b"),
             QStringLiteral("main")});
    else if (kind == Kind::WorkTree)
        git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
}

QString TempRepo::filePath(const QString& relative) const {
    return m_dir.filePath(relative);
}

QString TempRepo::git(const QStringList& arguments, const QByteArray& input) const {
    return runGit(path(), arguments, input);
}

int TempRepo::gitStatus(const QStringList& arguments, QString* output) const {
    return runGitProcess(path(), arguments, {}, output, nullptr);
}

void TempRepo::write(const QString& relative, const QByteArray& contents) const {
    const QString full = filePath(relative);
    // Opening a file does not create its parent folders, so they are made first.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    file.write(contents);
}

void TempRepo::remove(const QString& relative) const {
    QFile::remove(filePath(relative));
}

QString TempRepo::commit(const QString& message) const {
    git({QStringLiteral("add"), QStringLiteral("-A")});
    // With --allow-empty a commit succeeds even when nothing changed since the last one.
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
         QStringLiteral("-m"), message});
    return head();
}

QString TempRepo::commitFile(const QString& relative, const QByteArray& contents,
                             const QString& message) const {
    write(relative, contents);
    return commit(message);
}

QString TempRepo::head() const {
    return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
}
