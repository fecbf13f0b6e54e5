/*
 * Pins down what performOperation wraps around a piece of work: progress text, a count of running
 * operations, error capture, the chosen reloads and a quiet period for file events. The first test
 * lets the work fail and collects the model's signals in one list, so their relative order can be
 * compared. The second covers success with fewer reloads, using the git trace to see what ran. The
 * last calls runGit directly, without that wrapping, and checks its input encoding and its
 * exception.
 */
#include "GitTrace.h"
#include "ModelTestSupport.h"
#include "support/Await.h"
#include "support/GTestQt.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Turns an absent value into "none", so that clearing a text is a visible entry in the event list.
QString describe(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("none"));
}

} // namespace

TEST(OperationPattern, RunsItsStepsInOrderAndReportsAFailure) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    const auto model = makeModel(repo);
    // Loaded before the handlers are connected, which keeps the signals of this first load out of
    // events.
    await(model->reloadAll());

    QStringList events;
    // Starts at -1 so that a handler that never ran cannot pass for a real count.
    qint64 countWhenCleared = -1;
    RepositoryModel::Clock::time_point lastReload;
    RepositoryModel* m = model.get();
    QObject::connect(m, &RepositoryModel::activityChanged, [&] {
        events << QStringLiteral("activity ") + describe(m->activity());
        if (!m->activity())
            countWhenCleared = m->runningOperations();
    });
    QObject::connect(m, &RepositoryModel::operationErrorChanged,
                     [&] { events << QStringLiteral("error ") + describe(m->operationError()); });
    QObject::connect(m, &RepositoryModel::localBranchesChanged, [&] { events << QStringLiteral("refs"); });
    QObject::connect(m, &RepositoryModel::commitsChanged, [&] { events << QStringLiteral("history"); });
    QObject::connect(m, &RepositoryModel::workingCopyChanged,
                     [&] { events << QStringLiteral("working copy"); });
    // Stashes are expected as the last reload, so the time taken here is the lower bound for the
    // quiet period below.
    QObject::connect(m, &RepositoryModel::stashesChanged, [&] {
        events << QStringLiteral("stashes");
        lastReload = RepositoryModel::Clock::now();
    });

    qint64 countDuringWork = -1;
    const bool succeeded = await(model->performOperation(
        QStringLiteral("Doing…"), RepositoryModel::Reloads::All, [&]() -> QCoro::Task<> {
            countDuringWork = m->runningOperations();
            events << QStringLiteral("work");
            // Something for every reload to find.
            repo.write(QStringLiteral("a.txt"), "stashed");
            // Each step feeds one reload: the stash entry for stashes, the branch for refs, the
            // commit for history and the untracked file for the working copy.
            repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q")});
            repo.git({QStringLiteral("branch"), QStringLiteral("other")});
            repo.commitFile(QStringLiteral("b.txt"), "b", QStringLiteral("second"));
            repo.write(QStringLiteral("untracked.txt"), "u");
            throw GitError(QStringLiteral("It went wrong."));
            // Never reached, but it makes the lambda a coroutine, so the exception arrives through
            // the awaited task and not from the call itself.
            co_return;
        }));
    const auto finished = RepositoryModel::Clock::now();

    EXPECT_FALSE(succeeded);
    // The error is published before the reloads, which run although the work failed. The progress
    // text goes last, so it stays up while they run.
    EXPECT_EQ(events, (QStringList{QStringLiteral("activity Doing…"), QStringLiteral("work"),
                                   QStringLiteral("error It went wrong."), QStringLiteral("refs"),
                                   QStringLiteral("history"), QStringLiteral("working copy"),
                                   QStringLiteral("stashes"), QStringLiteral("activity none")}));
    EXPECT_EQ(countDuringWork, 1);
    EXPECT_EQ(countWhenCleared, 1); // uncounted after the progress text is cleared
    EXPECT_EQ(model->runningOperations(), 0);
    EXPECT_EQ(model->operationError(), QStringLiteral("It went wrong."));
    // The quiet second starts after the reloads, not when the operation started.
    EXPECT_GE(model->ignoreFileEventsUntil(), lastReload + 1s);
    // With the check above, this places the start of the second between the last reload signal and
    // the end of the operation.
    EXPECT_LE(model->ignoreFileEventsUntil(), finished + 1s);
}

TEST(OperationPattern, SuccessKeepsAnEarlierErrorAndQuietVariantsReloadLess) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    const auto model = makeModel(repo);
    model->setOperationError(QStringLiteral("Earlier failure."));
    QSignalSpy activity(model.get(), &RepositoryModel::activityChanged);

    // Starts here so that earlier commands are not among those compared below.
    GitTrace trace;
    bool ran = false;
    // Without a progress text the activity never changes, which the spy confirms.
    EXPECT_TRUE(await(
        model->performOperation(std::nullopt, RepositoryModel::Reloads::WorkingCopy, [&]() -> QCoro::Task<> {
            ran = true;
            co_return;
        })));
    EXPECT_TRUE(ran);
    // A successful operation does not clear an error left by an earlier one.
    EXPECT_EQ(model->operationError(), QStringLiteral("Earlier failure."));
    EXPECT_EQ(activity.count(), 0);
    QStringList subcommands;
    for (const QStringList& command : trace.commands())
        subcommands << command.first();
    // The working-copy reload runs these two commands; an extra for-each-ref, log or stash would
    // mean that more was reloaded than asked for.
    EXPECT_EQ(subcommands, (QStringList{QStringLiteral("status"), QStringLiteral("rev-parse")}));
    EXPECT_GT(model->ignoreFileEventsUntil(), RepositoryModel::Clock::now());

    trace.clear();
    // With no reloads and empty work, not a single git command may run.
    EXPECT_TRUE(await(model->performOperation(std::nullopt, RepositoryModel::Reloads::None,
                                              []() -> QCoro::Task<> { co_return; })));
    EXPECT_TRUE(trace.commands().isEmpty());
    EXPECT_EQ(model->runningOperations(), 0);
}

TEST(OperationPattern, RunGitPassesUtf8InputUnchanged) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    const auto model = makeModel(repo);
    // Mixes characters of two and three UTF-8 bytes, so a Latin-1 or local encoding would change
    // the message.
    const QString message = QStringLiteral("Grüße, ✓ 日本");
    await(model->runGit({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                         QStringLiteral("-F"), QStringLiteral("-")},
                        message));
    // The log output ends in a newline that trimmed() removes; the message itself has no outer
    // white space to lose.
    EXPECT_EQ(
        repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")}).trimmed(),
        message);

    // Called directly, runGit throws to its caller; turning that into operationError is left to
    // performOperation.
    EXPECT_THROW(await(model->runGit({QStringLiteral("no-such-command")})), GitError);
}
