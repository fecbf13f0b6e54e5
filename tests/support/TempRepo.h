#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away Git repository driven by the real git. Dates, names and the global
// configuration are pinned by TestEnvironment so results do not depend on the machine.
class TempRepo {
public:
    enum class Kind { WorkTree, Bare, Empty };
    explicit TempRepo(Kind kind = Kind::WorkTree);

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& relative) const;

    // Runs git in the repository; fails the current test when git exits non-zero.
    QString git(const QStringList& arguments, const QByteArray& input = {}) const;
    // Runs git and returns its exit code; output goes to *output when given.
    int gitStatus(const QStringList& arguments, QString* output = nullptr) const;

    void write(const QString& relative, const QByteArray& contents) const;
    void remove(const QString& relative) const;
    // Stages everything and commits; returns the new commit's hash.
    QString commit(const QString& message) const;
    // Writes the file, stages it and commits.
    QString commitFile(const QString& relative, const QByteArray& contents, const QString& message) const;
    QString head() const;

private:
    QTemporaryDir m_dir;
};

// Runs git anywhere (no -C); fails the test on a non-zero exit.
QString runGit(const QString& directory, const QStringList& arguments, const QByteArray& input = {});
