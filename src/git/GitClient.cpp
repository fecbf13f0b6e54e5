/*
 * Runs git for one repository folder as a child process and hands its output to the awaiting
 * coroutine. The coroutine methods build the complete argument list first, then give it and a copy
 * of the shared lifetime token to a lambda on blockingPool(). That worker blocks until the child
 * has ended and does any text decoding there, so the awaiting thread receives a finished value.
 * The variants differ in the result: raw bytes, UTF-8 text, losslessly decoded text, or bytes up
 * to a limit. noteRefFiles stands apart: it blocks its caller and reports a failed git run through
 * its return value.
 */
#include "git/GitClient.h"

#include "git/ExitCodes.h"
#include "platform/CancellationToken.h"
#include "platform/LosslessText.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

const QString& GitClient::executable() {
    // Pool threads call this as well as the two lists below. Function-local statics are
    // initialised once even under concurrent first calls, and the returned references stay valid
    // afterwards.
    static const QString path = QStringLiteral("/usr/bin/git");
    return path;
}

const Environment& GitClient::environmentOverrides() {
    static const Environment overrides{
        {QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0")},
        {QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
        {QStringLiteral("GIT_EDITOR"), QStringLiteral("true")},
        {QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("true")},
    };
    return overrides;
}

const QStringList& GitClient::removedVariables() {
    // What `git rev-parse --local-env-vars` lists (git 2.39): inherited, any of them would point
    // every command at some other repository, index or object store.
    static const QStringList names{
        QStringLiteral("GIT_ALTERNATE_OBJECT_DIRECTORIES"),
        QStringLiteral("GIT_CONFIG"),
        QStringLiteral("GIT_CONFIG_PARAMETERS"),
        QStringLiteral("GIT_CONFIG_COUNT"),
        QStringLiteral("GIT_OBJECT_DIRECTORY"),
        QStringLiteral("GIT_DIR"),
        QStringLiteral("GIT_WORK_TREE"),
        QStringLiteral("GIT_IMPLICIT_WORK_TREE"),
        QStringLiteral("GIT_GRAFT_FILE"),
        QStringLiteral("GIT_INDEX_FILE"),
        QStringLiteral("GIT_NO_REPLACE_OBJECTS"),
        QStringLiteral("GIT_REPLACE_REF_BASE"),
        QStringLiteral("GIT_PREFIX"),
        QStringLiteral("GIT_INTERNAL_SUPER_PREFIX"),
        QStringLiteral("GIT_SHALLOW_FILE"),
        QStringLiteral("GIT_COMMON_DIR"),
    };
    return names;
}

// For the folder "/repo/" and the arguments {"status"} this gives: -C /repo -c core.quotepath=off
// -c color.ui=never --no-pager status.
QStringList GitClient::fullArguments(const QStringList& arguments) const {
    QString path = m_directory;
    // The size check keeps the root folder: "/repo//" becomes "/repo", but "/" stays "/". An empty
    // folder also passes through, and git treats an empty -C as the current directory.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // These are options of git itself, so they must come before the subcommand. Without
    // core.quotepath=off git would print non-ASCII path bytes as octal escapes, and the decoded
    // names would not match the files.
    QStringList full{QStringLiteral("-C"),        path,
                     QStringLiteral("-c"),        QStringLiteral("core.quotepath=off"),
                     QStringLiteral("-c"),        QStringLiteral("color.ui=never"),
                     QStringLiteral("--no-pager")};
    full << arguments;
    return full;
}

namespace {

// One git child on the calling thread, ended when either token is cancelled.
QByteArray runBlocking(const QStringList& fullArguments, const std::optional<QByteArray>& input,
                       const QSet<int>& acceptableExitCodes,
                       const std::shared_ptr<CancellationToken>& lifetime,
                       const std::shared_ptr<CancellationToken>& cancellation = {}) {
    // The local pointer must last until the call returns, because runProcess gets only the raw
    // pointer. The working directory is left unset: -C in the arguments already selects the
    // folder.
    const std::shared_ptr<CancellationToken> run = linkedCancellation(lifetime, cancellation);
    return runProcess(GitClient::executable(), fullArguments, std::nullopt, input,
                      GitClient::environmentOverrides(), acceptableExitCodes, GitClient::removedVariables(),
                      run.get());
}

// Kept out of the coroutines: GCC 12 destroys coroutine parameters twice when a lambda inside
// the coroutine body captures them by move.
QFuture<QByteArray> startRun(const QStringList& arguments, const std::optional<QByteArray>& input,
                             const QSet<int>& acceptableExitCodes,
                             const std::shared_ptr<CancellationToken>& lifetime) {
    // Every capture is a copy, since the worker may start after the references passed in have
    // ended. A GitError thrown inside is stored in the future and rethrown where it is awaited.
    return QtConcurrent::run(blockingPool(), [arguments, input, acceptableExitCodes, lifetime] {
        return runBlocking(arguments, input, acceptableExitCodes, lifetime);
    });
}

QFuture<QString> startDecodedRun(const QStringList& arguments, const std::optional<QByteArray>& input,
                                 const QSet<int>& acceptableExitCodes,
                                 const std::shared_ptr<CancellationToken>& lifetime) {
    // fromUtf8 puts a replacement character in place of invalid bytes, so this text suits display
    // and parsing but can't be turned back into the exact bytes.
    return QtConcurrent::run(blockingPool(), [arguments, input, acceptableExitCodes, lifetime] {
        return QString::fromUtf8(runBlocking(arguments, input, acceptableExitCodes, lifetime));
    });
}

QFuture<QString> startLosslessRun(const QStringList& arguments, const std::optional<QByteArray>& input,
                                  const QSet<int>& acceptableExitCodes,
                                  const std::shared_ptr<CancellationToken>& lifetime) {
    return QtConcurrent::run(blockingPool(), [arguments, input, acceptableExitCodes, lifetime] {
        return LosslessText::decode(runBlocking(arguments, input, acceptableExitCodes, lifetime));
    });
}

} // namespace

// The argument list is built before the first suspension: the client may be a temporary that
// is gone by the time the child has run.
QCoro::Task<QByteArray> GitClient::runData(QStringList arguments, std::optional<QByteArray> input,
                                           QSet<int> acceptableExitCodes) const {
    co_return co_await startRun(fullArguments(arguments), input, acceptableExitCodes, m_lifetime);
}

QCoro::Task<BoundedOutput> GitClient::runDataBounded(QStringList arguments, qsizetype outputLimit,
                                                     QSet<int> acceptableExitCodes) const {
    const QStringList full = fullArguments(arguments);
    // The token is captured by its own name instead of through `this`, so the worker never touches
    // the client. The whole captured output limit applies to standard output; the first empty
    // optional below is the working directory, the second the child's input.
    auto running =
        QtConcurrent::run(blockingPool(), [full, outputLimit, acceptableExitCodes, lifetime = m_lifetime] {
            const std::shared_ptr<CancellationToken> cancellation = linkedCancellation(lifetime);
            return runProcessBounded(GitClient::executable(), full, std::nullopt, std::nullopt,
                                     GitClient::environmentOverrides(), acceptableExitCodes, outputLimit,
                                     GitClient::removedVariables(), cancellation.get());
        });
    co_return co_await running;
}

QCoro::Task<QString> GitClient::run(QStringList arguments, std::optional<QByteArray> input,
                                    QSet<int> acceptableExitCodes) const {
    co_return co_await startDecodedRun(fullArguments(arguments), input, acceptableExitCodes, m_lifetime);
}

QCoro::Task<QString> GitClient::runPaths(QStringList arguments, std::optional<QByteArray> input,
                                         QSet<int> acceptableExitCodes) const {
    co_return co_await startLosslessRun(fullArguments(arguments), input, acceptableExitCodes, m_lifetime);
}

GitClient::RefFilesNote
GitClient::noteRefFiles(const std::shared_ptr<CancellationToken>& cancellation) const {
    RefFilesNote note;
    // Every failure ends here, a cancelled run included. gitFolders is assigned only after the run
    // has succeeded, so the note returned from the handler still holds its default values.
    try {
        note.gitFolders =
            QString::fromUtf8(runBlocking(fullArguments(RefFilesState::revParseArguments()), std::nullopt,
                                          ExitCodes::onlyZero, m_lifetime, cancellation));
    } catch (...) {
        return note;
    }
    // This has to follow the rev-parse run, as the folders it printed tell read() where to look.
    note.refFiles = RefFilesState::read(m_directory, note.gitFolders);
    return note;
}
