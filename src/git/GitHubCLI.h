#pragma once

#include "git/GitTypes.h"
#include "git/ProcessRunner.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CancellationToken;

// Runs the located gh executable in one working folder. A plain value.
class GitHubCLI {
public:
    GitHubCLI() = default;
    // Cancelling `lifetime` (when given) ends every run of this client and its copies.
    GitHubCLI(QString executable, QString directory, std::shared_ptr<CancellationToken> lifetime = {})
        : m_executable(std::move(executable))
        , m_directory(std::move(directory))
        , m_lifetime(std::move(lifetime)) {}

    const QString& executable() const { return m_executable; }
    const QString& directory() const { return m_directory; }

    // The first executable of the fixed folders; the search path is not consulted.
    static std::optional<QString> findExecutable();
    // The first of the candidates that is an executable file.
    static std::optional<QString> findExecutable(const QStringList& candidates);
    // The folders searched, in order (the platform's own list).
    static const QStringList& searchLocations();
    static const Environment& environment();

    // A cancelled token ends the child (the run then throws GitError with cancelledRunMessage()).
    QCoro::Task<QString> run(QStringList arguments, std::optional<QByteArray> input = std::nullopt,
                             QSet<int> acceptableExitCodes = {0},
                             std::shared_ptr<CancellationToken> cancellation = nullptr) const;

    // What a run printed, whatever its exit status: for answers that are read from gh's error
    // text (an older gh that refuses a flag).
    struct Output {
        int exitCode = 0; // the signal number for a child ended by a signal
        bool signalled = false;
        QString standardOutput;
        QString standardError;
        bool succeeded() const { return !signalled && exitCode == 0; }
    };
    // Throws GitError only when gh cannot be launched (or the client's lifetime has ended).
    QCoro::Task<Output> runToEnd(QStringList arguments, std::optional<QByteArray> input = std::nullopt) const;

    // A pull request's diff, cut into one parsed diff per file path.
    QCoro::Task<QHash<QString, QList<DiffLine>>>
    pullRequestDiff(qint64 number, std::shared_ptr<CancellationToken> cancellation = nullptr) const;

private:
    QString m_executable;
    QString m_directory;
    std::shared_ptr<CancellationToken> m_lifetime;
};
