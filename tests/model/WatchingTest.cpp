/*
 * Checks how changes on disk turn into git reloads in a RepositoryModel, using real temporary
 * repositories. Most tests build a Watched, then write files or feed batches straight into
 * handleFileEvents, and judge the outcome by the model's state, its signals and the git commands a
 * GitTrace has recorded. waitUntil is for results that must come, while spinFor lets time pass in
 * which nothing more may happen. Traces and spies are created after the Watched, so its initial
 * load is not counted. The last test drives a FileWatcher alone, through its own callback.
 */
#include "GitTrace.h"
#include "ModelTestSupport.h"
#include "model/FileWatcher.h"
#include "support/Await.h"
#include "support/GTestQt.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// A repository with one commit, loaded and watched.
struct Watched {
    // Declared before the model, so it is destroyed after it: the struct lets go of the model
    // before the repository goes.
    TempRepo repo;
    std::shared_ptr<RepositoryModel> model;

    // The order matters: the commit exists before the load, and the load has ended before watching
    // starts, so a test begins with current state.
    Watched() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        model = makeModel(repo);
        await(model->reloadAll());
        await(model->startWatching());
    }
};

} // namespace

TEST(Watching, AFileEditedOutsideReloadsTheWorkingCopyOnceAndNothingElse) {
    Watched w;
    ASSERT_NE(w.model->fileWatcher(), nullptr);
    ASSERT_TRUE(w.model->fileWatcher()->isRunning());
    QSignalSpy revisions(w.model.get(), &RepositoryModel::workingCopyRevisionChanged);
    QSignalSpy history(w.model.get(), &RepositoryModel::isLoadingHistoryChanged);
    QSignalSpy stashes(w.model.get(), &RepositoryModel::stashesChanged);

    w.repo.write(QStringLiteral("a.txt"), "edited elsewhere\n");
    ASSERT_TRUE(waitUntil([&] { return revisions.count() >= 1; }));
    EXPECT_TRUE(hasPath(*w.model, QStringLiteral("a.txt")));
    // Its own status run leaves nothing to react to: the model stays quiet.
    spinFor(2000);
    // A reload that set off another one would show as 2 here. That is why the wait above accepts
    // one or more and the exact count is taken only after the pause.
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_EQ(history.count(), 0);
    EXPECT_EQ(stashes.count(), 0);
    EXPECT_FALSE(w.model->hasRefreshTask());
}

TEST(Watching, ACommitMadeOutsideReloadsRefsAndHistory) {
    Watched w;
    const QString commit = w.repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
    // The emptiness test guards first(), which must not be called on an empty list. The new commit
    // is expected at the front of the history.
    ASSERT_TRUE(waitUntil(
        [&] { return !w.model->commits().isEmpty() && w.model->commits().first().hash == commit; }));
    EXPECT_EQ(w.model->localBranches().first().ref.name, QStringLiteral("main"));
    EXPECT_TRUE(w.model->workingCopy().isEmpty());
}

TEST(Watching, FilesInNewFoldersAreSeen) {
    Watched w;
    // Folders and file are made back to back, so the file may be there before anything watches its
    // folder; it has to show up all the same.
    QDir(w.repo.path()).mkpath(QStringLiteral("a/b"));
    w.repo.write(QStringLiteral("a/b/c"), "");
    EXPECT_TRUE(waitUntil([&] { return hasPath(*w.model, QStringLiteral("a/b/c")); }));
}

TEST(Watching, ABurstOfChangesCostsOneOrTwoPasses) {
    Watched w;
    QSignalSpy revisions(w.model.get(), &RepositoryModel::workingCopyRevisionChanged);
    for (int i = 0; i < 200; ++i)
        w.repo.write(QStringLiteral("burst/file%1.txt").arg(i), "x");
    // All 200 files must be listed one by one, not summed up as a single "burst/" entry.
    ASSERT_TRUE(waitUntil([&] { return w.model->workingCopy().size() == 200; }));
    spinFor(1500);
    EXPECT_GE(revisions.count(), 1);
    // Two passes are allowed because the first may start while files are still being written. One
    // pass per file would give 200.
    EXPECT_LE(revisions.count(), 2);
}

TEST(Watching, AnOperationsOwnWritesAndChangesBeforeItsReloadsCauseNoFurtherReload) {
    Watched w;
    GitTrace trace;
    QSignalSpy revisions(w.model.get(), &RepositoryModel::workingCopyRevisionChanged);
    // The coroutine reaches w through the lambda's reference capture, so it has to finish while
    // both are alive; awaiting in the same statement sees to that.
    await(w.model->performOperation(std::nullopt, RepositoryModel::Reloads::WorkingCopy,
                                    [&]() -> QCoro::Task<> {
                                        w.repo.write(QStringLiteral("during.txt"), "d");
                                        const QStringList add{QStringLiteral("add"), QStringLiteral("-A")};
                                        co_await w.model->runGit(add);
                                    }));
    EXPECT_EQ(revisions.count(), 1); // the operation's own reload, which saw everything
    EXPECT_TRUE(hasPath(*w.model, QStringLiteral("during.txt")));
    // Counting commands as well as revisions also catches a late git run that leaves the revision
    // unchanged.
    const qsizetype ran = trace.commands().size();
    spinFor(2000);
    EXPECT_EQ(revisions.count(), 1);
    EXPECT_EQ(trace.commands().size(), ran);
    EXPECT_FALSE(w.model->hasRefreshTask());
    EXPECT_TRUE(w.model->pendingChanges().isEmpty());
}

TEST(Watching, ChangesDuringAnOperationsReloadsOrJustAfterItShowWithoutAFurtherChange) {
    Watched w;
    const auto nothing = []() -> QCoro::Task<> { co_return; };

    // Written once the operation's status has run, while the operation still counts.
    bool wrote = false;
    const auto connection =
        QObject::connect(w.model.get(), &RepositoryModel::workingCopyRevisionChanged, [&] {
            // The later refresh emits this signal too; the flag keeps the write to a single one,
            // and the operation count ties it to the operation's own reload.
            if (!wrote && w.model->runningOperations() > 0) {
                wrote = true;
                w.repo.write(QStringLiteral("during-reload.txt"), "d");
            }
        });
    await(w.model->performOperation(std::nullopt, RepositoryModel::Reloads::WorkingCopy, nothing));
    // The handler holds references to locals of this test, so it is cut off as soon as it has done
    // its work.
    QObject::disconnect(connection);
    ASSERT_TRUE(wrote);
    // The status had already run when the file was written, so the operation's own result cannot
    // hold it. Only a follow-up pass can bring it in.
    EXPECT_FALSE(hasPath(*w.model, QStringLiteral("during-reload.txt")));
    EXPECT_TRUE(waitUntil([&] { return hasPath(*w.model, QStringLiteral("during-reload.txt")); }));
    ASSERT_TRUE(waitUntil([&] { return !w.model->hasRefreshTask(); }));

    // Saved in the quiet second after an operation.
    await(w.model->performOperation(std::nullopt, RepositoryModel::Reloads::All, nothing));
    // Makes sure the quiet period is still open; otherwise the write below would be an ordinary
    // change and prove nothing about it.
    ASSERT_LT(RepositoryModel::Clock::now(), w.model->ignoreFileEventsUntil());
    w.repo.write(QStringLiteral("just-after.txt"), "j");
    EXPECT_TRUE(waitUntil([&] { return hasPath(*w.model, QStringLiteral("just-after.txt")); }));
}

TEST(Watching, BatchesThatArriveDuringTheWaitJoinOnePass) {
    Watched w;
    GitTrace trace;
    // Batches are passed in by hand, so exactly which kinds of change are pending is known.
    w.model->handleFileEvents(RepositoryChanges::WorkingCopy);
    ASSERT_TRUE(w.model->hasRefreshTask());
    spinFor(100);
    w.model->handleFileEvents(RepositoryChanges::Stashes);
    // The second batch is added to the first, not put in its place, and after 100 ms the pass has
    // not yet taken them.
    EXPECT_EQ(w.model->pendingChanges(),
              RepositoryChanges(RepositoryChanges::WorkingCopy | RepositoryChanges::Stashes));
    ASSERT_TRUE(waitUntil([&] { return !w.model->hasRefreshTask(); }));
    EXPECT_EQ(trace.count(QStringLiteral("status")), 1);
    EXPECT_EQ(trace.count(QStringLiteral("stash")), 1);
    EXPECT_EQ(trace.count(QStringLiteral("log")), 0);

    // Refs reload refs, history and the working copy.
    trace.clear();
    w.model->handleFileEvents(RepositoryChanges::Refs);
    ASSERT_TRUE(waitUntil([&] { return !w.model->hasRefreshTask(); }));
    QStringList subcommands;
    for (const QStringList& command : trace.commands())
        subcommands << command.first();
    // The whole list is compared, so order counts, and a "stash" run would fail the test: changed
    // refs alone do not reload the stashes.
    EXPECT_EQ(subcommands,
              (QStringList{QStringLiteral("for-each-ref"), QStringLiteral("remote"), QStringLiteral("log"),
                           QStringLiteral("status"), QStringLiteral("rev-parse")}));
}

TEST(Watching, ABatchThatNeedsARescanReloadsEverything) {
    Watched w;
    GitTrace trace;
    // The paths of this deletion name no stash; only the root's loss (a rescan) reloads the stashes.
    ASSERT_TRUE(QDir(w.repo.path()).removeRecursively());
    // Only the runs are counted, not their results, since the repository is gone. The deletion may
    // arrive as several batches, hence one or more.
    EXPECT_TRUE(waitUntil([&] { return trace.count(QStringLiteral("stash")) >= 1; }));
    EXPECT_GE(trace.count(QStringLiteral("for-each-ref")), 1);
    EXPECT_GE(trace.count(QStringLiteral("log")), 1);
    EXPECT_GE(trace.count(QStringLiteral("status")), 1);
}

TEST(Watching, StoppingCancelsTheScheduledRefreshAndDropsLaterEvents) {
    Watched w;
    GitTrace trace;
    w.model->handleFileEvents(RepositoryChanges::All);
    // Stopping follows at once, with no event loop turn between, so the refresh is still waiting
    // when it is cancelled.
    w.model->stopWatching();
    EXPECT_EQ(w.model->fileWatcher(), nullptr);
    EXPECT_FALSE(w.model->hasRefreshTask());
    EXPECT_TRUE(w.model->pendingChanges().isEmpty());
    w.model->handleFileEvents(RepositoryChanges::All);
    // Later events are tried both ways, by a direct call and by a real write.
    w.repo.write(QStringLiteral("late.txt"), "l");
    spinFor(1200);
    EXPECT_TRUE(trace.commands().isEmpty());
    // A stopped model never watches again.
    await(w.model->startWatching());
    EXPECT_EQ(w.model->fileWatcher(), nullptr);
}

TEST(Watching, ADroppedModelIsNotKeptAliveByItsWatcherOrRefresh) {
    Watched w;
    QPointer<RepositoryModel> watch = w.model.get();
    w.model->handleFileEvents(RepositoryChanges::WorkingCopy);
    w.model.reset();
    // Null straight after the reset means that neither the watcher nor the waiting refresh owns a
    // share of the model.
    EXPECT_TRUE(watch.isNull());
    w.repo.write(QStringLiteral("after.txt"), "a");
    spinFor(1000); // late batches find no model
}

TEST(Watching, NothingIsWatchedOutsideARepository) {
    TempRepo folder(TempRepo::Kind::Empty);
    const auto model = RepositoryModel::create(folder.path(), std::nullopt);
    await(model->startWatching());
    EXPECT_EQ(model->fileWatcher(), nullptr);
}

TEST(FileWatcherTest, ARootThatGoesAwayAsksForARescan) {
    TempRepo parent(TempRepo::Kind::Empty);
    const QString root = parent.path() + QStringLiteral("/watched");
    ASSERT_TRUE(QDir().mkpath(root));
    // Atomic because the callback may run on another thread than the one waiting, and declared
    // before the watcher so that it outlives it.
    std::atomic<bool> rescan = false;
    FileWatcher watcher({root}, 0.05, [&](const QStringList&, bool needsRescan, quint64) {
        if (needsRescan)
            rescan = true;
    });
    watcher.start();
    ASSERT_TRUE(watcher.isRunning());
    // Removing the folder before the watcher is ready could go unnoticed, and the wait for the
    // rescan would then fail.
    ASSERT_TRUE(waitUntil([&] { return watcher.ready().isFinished(); }));
    ASSERT_TRUE(QDir(root).removeRecursively());
    EXPECT_TRUE(waitUntil([&] { return rescan.load(); }));
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
}
