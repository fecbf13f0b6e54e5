/*
 * Locates the gh executable and runs it in one folder on gitHubPool(), with an environment that
 * rules out prompts and decoration. Both ways of running copy what they need into a worker lambda,
 * block there and decode the output as UTF-8. run() hands over the set of accepted exit codes and
 * returns text alone, while runToEnd() returns the exit status with both output streams and leaves
 * the verdict to its caller.
 */
#include "git/GitHubCLI.h"

#include "git/GitClient.h"
#include "platform/CancellationToken.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

const QStringList& GitHubCLI::searchLocations() {
    // The order is the precedence: with gh in both /opt/homebrew/bin and /usr/bin, the first one
    // is used.
    static const QStringList locations{QStringLiteral("/opt/homebrew/bin/gh"),
                                       QStringLiteral("/usr/local/bin/gh"), QStringLiteral("/usr/bin/gh")};
    return locations;
}

std::optional<QString> GitHubCLI::findExecutable() {
    return findExecutable(searchLocations());
}

std::optional<QString> GitHubCLI::findExecutable(const QStringList& candidates) {
    // The file system is asked on each call and nothing is remembered, so a gh installed later is
    // found by the next search. An empty list yields nullopt.
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        // Both tests are needed, because a directory usually has its execute bit set too. isFile()
        // follows symbolic links, so a linked gh counts.
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return std::nullopt;
}

const Environment& GitHubCLI::environment() {
    // The output is captured and read by code, so colours, spinners and update notices would only
    // get mixed into it. The last entry is for the git processes that gh starts, which would
    // otherwise be able to ask for credentials on a terminal.
    static const Environment overrides{
        {QStringLiteral("GH_PROMPT_DISABLED"), QStringLiteral("1")},
        {QStringLiteral("GH_NO_UPDATE_NOTIFIER"), QStringLiteral("1")},
        {QStringLiteral("GH_SPINNER_DISABLED"), QStringLiteral("1")},
        {QStringLiteral("NO_COLOR"), QStringLiteral("1")},
        {QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
    };
    return overrides;
}

namespace {

// Kept out of the coroutine: GCC 12 destroys coroutine parameters twice when a lambda inside
// the coroutine body captures them by move.
QFuture<QString> startRun(const QString& executable, const QString& directory, const QStringList& arguments,
                          const std::optional<QByteArray>& input, const QSet<int>& acceptableExitCodes,
                          const std::shared_ptr<CancellationToken>& lifetime,
                          const std::shared_ptr<CancellationToken>& cancellation) {
    return QtConcurrent::run(gitHubPool(), [executable, directory, arguments, input, acceptableExitCodes,
                                            lifetime, cancellation] {
        // Cancelling either token ends this run: lifetime covers the runs that share it,
        // cancellation only this call. The linked token stays in a local because runProcess gets a
        // raw pointer.
        const std::shared_ptr<CancellationToken> run = linkedCancellation(lifetime, cancellation);
        // gh runs git itself in this folder, so the same repository-local variables go.
        return QString::fromUtf8(runProcess(executable, arguments, directory, input, GitHubCLI::environment(),
                                            acceptableExitCodes, GitClient::removedVariables(), run.get()));
    });
}

// Takes no accepted exit codes: a gh that exits with 1 still produces an Output, with code 1 and
// whatever it wrote to standard error.
QFuture<GitHubCLI::Output> startRunToEnd(const QString& executable, const QString& directory,
                                         const QStringList& arguments, const std::optional<QByteArray>& input,
                                         const std::shared_ptr<CancellationToken>& lifetime) {
    return QtConcurrent::run(gitHubPool(), [executable, directory, arguments, input, lifetime] {
        const std::shared_ptr<CancellationToken> run = linkedCancellation(lifetime);
        const ProcessOutput result =
            runProcessToEnd(executable, arguments, directory, input, GitHubCLI::environment(),
                            GitClient::removedVariables(), run.get());
        // The signal flag travels beside the code so that a killed child can be told from one that
        // exited by itself.
        return GitHubCLI::Output{result.exit.code, result.exit.signalled,
                                 QString::fromUtf8(result.standardOutput),
                                 QString::fromUtf8(result.standardError)};
    });
}

} // namespace

QCoro::Task<GitHubCLI::Output> GitHubCLI::runToEnd(QStringList arguments,
                                                   std::optional<QByteArray> input) const {
    co_return co_await startRunToEnd(m_executable, m_directory, arguments, input, m_lifetime);
}

// Everything is copied before the first suspension: the client may be a temporary.
QCoro::Task<QString> GitHubCLI::run(QStringList arguments, std::optional<QByteArray> input,
                                    QSet<int> acceptableExitCodes,
                                    std::shared_ptr<CancellationToken> cancellation) const {
    co_return co_await startRun(m_executable, m_directory, arguments, input, acceptableExitCodes, m_lifetime,
                                cancellation);
}
