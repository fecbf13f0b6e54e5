#include "git/ExitCodes.h"
#include "model/FileWatcher.h"
#include "model/RepositoryModel.h"

#include <QPromise>

// The one sequence every repository-changing operation runs through, and the git work most of
// them hand it.

QCoro::Task<bool> RepositoryModel::performOperation(std::optional<QString> activityText, Reloads reloads,
                                                    std::function<QCoro::Task<>()> work) {
    auto self = shared_from_this();
    if (activityText)
        setActivity(activityText);
    ++m_runningOperations;
    ++m_operationsWorking;
    // What a working-copy load now running will show may predate this operation's changes.
    m_workingCopyLoadIsCurrent = false;

    // The file-by-file index writes (stage, unstage, discard) take turns: git lets one process hold
    // the index at a time, and a second quick click would otherwise fail on its lock.
    std::optional<QPromise<void>> indexTurn;
    if (reloads == Reloads::WorkingCopy) {
        const QFuture<void> previous = m_indexWorkEnded;
        indexTurn.emplace();
        indexTurn->start();
        m_indexWorkEnded = indexTurn->future();
        if (previous.isValid() && !previous.isFinished())
            co_await previous;
    }

    bool succeeded = true;
    QString error;
    try {
        co_await work();
    } catch (const std::exception& e) {
        succeeded = false;
        error = errorText(e);
    }
    if (indexTurn)
        indexTurn->finish();
    if (--m_operationsWorking == 0 && m_isRetired)
        endChildren();
    if (!succeeded)
        setOperationError(error);

    // Every change made before the reloads start is seen by them: the operation's own writes and
    // outside ones alike. Only what the event stream reads after this mark is news afterwards.
    const RepositoryChanges covered = reloads == Reloads::All           ? RepositoryChanges::All
                                      : reloads == Reloads::WorkingCopy ? RepositoryChanges::WorkingCopy
                                                                        : RepositoryChanges();
    std::optional<quint64> mark;
    if (!covered.isEmpty() && m_fileWatcher) {
        const QFuture<quint64> marked = m_fileWatcher->mark();
        mark = co_await marked;
    }

    switch (reloads) {
    case Reloads::All:
        co_await reloadAll();
        break;
    case Reloads::WorkingCopy:
        co_await loadWorkingCopy();
        break;
    case Reloads::None:
        break;
    }

    if (activityText)
        setActivity(std::nullopt);
    --m_runningOperations;
    m_ignoreFileEventsUntil = Clock::now() + operationQuietPeriod;
    if (mark && *mark >= m_coveredEpoch) {
        m_coveredEpoch = *mark;
        m_coveredChanges = covered;
    }
    if (m_runningOperations == 0)
        takeDeferredChanges();
    co_return succeeded;
}

QCoro::Task<> RepositoryModel::runGit(QStringList arguments, std::optional<QString> input) {
    std::optional<QByteArray> bytes;
    if (input)
        bytes = input->toUtf8();
    co_await m_git.run(std::move(arguments), std::move(bytes), ExitCodes::onlyZero);
}
