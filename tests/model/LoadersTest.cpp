/*
 * Runs the model's loaders against temporary Git repositories and checks the lists, selections,
 * errors and change signals they leave behind. A test typically changes the repository through
 * repo, awaits a loader and compares the model with what git now holds; until that load the model
 * keeps its earlier values. Loaders keep a selection while its entry is still listed, and the
 * composer is filled or emptied when the operation in progress changes. Other tests cover
 * overlapping loads, the lifetime of a model with a running task, and which assignments send a
 * signal.
 */
#include "GitTrace.h"
#include "ModelTestSupport.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/TextFixtures.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Leaves the repository in a merge of "side" into main that stopped on a conflict in a.txt.
void startConflictedMerge(TempRepo& repo) {
    // Both branches rewrite the same line of this common base; without that, git would merge them
    // with no conflict.
    repo.commitFile(QStringLiteral("a.txt"), "base\n", QStringLiteral("base"));
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("side")});
    repo.commitFile(QStringLiteral("a.txt"), "side\n", QStringLiteral("side"));
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    repo.commitFile(QStringLiteral("a.txt"), "main\n", QStringLiteral("main"));
    // The merge ends with a non-zero status because of the conflict, so the status is not looked
    // at here.
    repo.gitStatus({QStringLiteral("merge"), QStringLiteral("side")});
}

// Keeps the order of the list, so a comparison also checks that newer commits come first.
QStringList hashes(const QList<Commit>& commits) {
    QStringList result;
    for (const Commit& commit : commits)
        result << commit.hash;
    return result;
}

} // namespace

TEST(RepositoryModelInit, StartsEmptyAndRunsNothing) {
    TempRepo repo;
    // Set up before the model, so a git process started by creating the model would be recorded.
    GitTrace trace;
    const auto model = makeModel(repo);
    EXPECT_EQ(model->url(), repo.path());
    EXPECT_FALSE(model->gitHub().has_value());
    EXPECT_TRUE(model->commits().isEmpty());
    // An empty graph still counts one lane, not zero.
    EXPECT_EQ(model->maxLaneCount(), 1);
    EXPECT_EQ(model->historyLimit(), 5000);
    EXPECT_EQ(model->sidebarSelection(), SidebarSelection::history());
    EXPECT_EQ(model->pullRequestFilter(), PullRequestFilter::Open);
    EXPECT_EQ(model->workingCopyRevision(), 0);
    EXPECT_EQ(model->runningOperations(), 0);
    // The earliest time the clock type can hold, so no clock reading lies before it.
    EXPECT_EQ(model->ignoreFileEventsUntil(), RepositoryModel::Clock::time_point::min());
    EXPECT_EQ(model->fileWatcher(), nullptr);
    EXPECT_TRUE(trace.commands().isEmpty());
}

TEST(RepositoryModelLoaders, LoadRefsFillsBranchesTagsAndRemotes) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    repo.git({QStringLiteral("branch"), QStringLiteral("feature")});
    repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("upstream"),
              QStringLiteral("/nowhere")});
    // Added last but expected first, because git remote prints the names sorted. Adding a remote
    // just writes configuration, so the paths need not exist.
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
              QStringLiteral("/nowhere2")});
    const auto model = makeModel(repo);
    await(model->loadRefs());
    EXPECT_EQ(refNames(model->localBranches()),
              (QStringList{QStringLiteral("feature"), QStringLiteral("main")}));
    EXPECT_EQ(refNames(model->tags()), QStringList{QStringLiteral("v1")});
    EXPECT_EQ(model->currentBranch()->ref.name, QStringLiteral("main"));
    // git remote ends with a line feed; no empty name comes of it.
    EXPECT_EQ(model->remotes(), (QStringList{QStringLiteral("origin"), QStringLiteral("upstream")}));
    EXPECT_EQ(model->preferredRemote(), QStringLiteral("origin"));

    // HEAD stays on the same commit but no longer names a branch. The second load has to take main
    // back, not merely leave it unset.
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach")});
    await(model->loadRefs());
    EXPECT_FALSE(model->currentBranch().has_value());
}

TEST(RepositoryModelLoaders, PreferredRemoteFollowsOriginThenTheFirstRemote) {
    TempRepo repo;
    const auto model = makeModel(repo);
    EXPECT_EQ(model->preferredRemote(), std::nullopt);
    model->setRemotes({QStringLiteral("fork"), QStringLiteral("upstream")});
    EXPECT_EQ(model->preferredRemote(), QStringLiteral("fork"));
    // Here origin stands second and still wins, so the name goes before the place in the list.
    model->setRemotes({QStringLiteral("fork"), QStringLiteral("origin")});
    EXPECT_EQ(model->preferredRemote(), QStringLiteral("origin"));
    // With one remote the first-remote rule gives it back exactly as it is spelled.
    model->setRemotes({QStringLiteral("Origin")});
    EXPECT_EQ(model->preferredRemote(), QStringLiteral("Origin"));
}

TEST(RepositoryModelLoaders, HistoryKeepsTheSelectedCommitWhileItIsListed) {
    TempRepo repo;
    const QString first = repo.commitFile(QStringLiteral("a.txt"), "1", QStringLiteral("first"));
    const QString second = repo.commitFile(QStringLiteral("a.txt"), "2", QStringLiteral("second"));
    const auto model = makeModel(repo);
    // Counts flips of the flag: one load turns it on and off again, hence the 2 below.
    QSignalSpy loading(model.get(), &RepositoryModel::isLoadingHistoryChanged);

    await(model->loadHistory());
    EXPECT_EQ(hashes(model->commits()), (QStringList{second, first}));
    // The rows mix month headings with commits, so the headings are left out before comparing with
    // the two commits.
    EXPECT_EQ(std::count_if(model->historyItems().cbegin(), model->historyItems().cend(),
                            [](const HistoryItem& item) { return !item.isMonth(); }),
              2);
    EXPECT_EQ(model->graph().size(), 2);
    EXPECT_EQ(model->loadedScopeKey(), QStringLiteral("*all*"));
    // Nothing was selected before the load, so the newest commit is taken.
    EXPECT_EQ(model->selectedCommitHash(), second);
    EXPECT_FALSE(model->isLoadingHistory());
    EXPECT_EQ(loading.count(), 2);

    // The third commit pushes this one from index 1 to index 2. Keeping it shows that the
    // selection follows the hash and not the row.
    model->setSelectedCommitHash(first);
    const QString third = repo.commitFile(QStringLiteral("a.txt"), "3", QStringLiteral("third"));
    await(model->loadHistory());
    EXPECT_EQ(model->commits().first().hash, third);
    EXPECT_EQ(model->selectedCommitHash(), first);

    // Gone from the scope: the newest commit is selected.
    model->setSelectedCommitHash(QStringLiteral("0123456789012345678901234567890123456789"));
    await(model->loadHistory());
    EXPECT_EQ(model->selectedCommitHash(), third);
}

TEST(RepositoryModelLoaders, HistoryOfARefScopeAndItsFailure) {
    TempRepo repo;
    const QString base = repo.commitFile(QStringLiteral("a.txt"), "1", QStringLiteral("base"));
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("side")});
    const QString side = repo.commitFile(QStringLiteral("b.txt"), "1", QStringLiteral("side"));
    const auto model = makeModel(repo);

    // Started after the setup, so the log of this one load is what gets counted below.
    GitTrace trace;
    // The branch side is checked out, so getting just base back shows that the scope decides what
    // is listed, not HEAD.
    model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/heads/main")));
    await(model->loadHistory());
    EXPECT_EQ(hashes(model->commits()), QStringList{base});
    EXPECT_EQ(model->loadedScopeKey(), QStringLiteral("refs/heads/main"));
    // The ref name comes after --end-of-options, so a name like "-p" is never read as an option.
    ASSERT_EQ(trace.count(QStringLiteral("log")), 1);
    const QStringList log = trace.commands().constLast();
    EXPECT_EQ(log.mid(log.size() - 3),
              (QStringList{QStringLiteral("--end-of-options"), QStringLiteral("refs/heads/main"),
                           QStringLiteral("--")}));

    // There is no such branch, so git log fails. The model must drop main's commits instead of
    // showing them under the new scope, while the scope key still moves on to name what was tried.
    model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/heads/gone")));
    await(model->loadHistory());
    EXPECT_TRUE(model->commits().isEmpty());
    EXPECT_TRUE(model->historyItems().isEmpty());
    ASSERT_TRUE(model->historyError().has_value());
    EXPECT_FALSE(model->historyError()->isEmpty());
    EXPECT_EQ(model->selectedCommitHash(), std::nullopt);
    EXPECT_EQ(model->loadedScopeKey(), QStringLiteral("refs/heads/gone"));
    EXPECT_FALSE(model->isLoadingHistory());

    model->setSidebarSelection(std::nullopt); // no selection reads as history
    await(model->loadHistory());
    EXPECT_EQ(hashes(model->commits()), (QStringList{side, base}));
    // A load that succeeds also removes the error of the one before.
    EXPECT_EQ(model->historyError(), std::nullopt);
}

TEST(RepositoryModelLoaders, AnUnbornHeadGivesAnEmptyHistoryNotAnError) {
    TempRepo repo;
    const auto model = makeModel(repo);
    // In a new repository HEAD names a branch without a commit, which a plain git log treats as
    // fatal; the model has to show it as an empty list.
    await(model->loadHistory());
    EXPECT_EQ(model->historyError(), std::nullopt);
    EXPECT_TRUE(model->commits().isEmpty());
    EXPECT_EQ(model->loadedScopeKey(), QStringLiteral("*all*"));

    // An orphan branch without commits still shows the other branches.
    const QString first = repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    // HEAD again names a branch without a commit, yet main still holds the first one. An unborn
    // HEAD must therefore not be taken for an empty history.
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--orphan"),
              QStringLiteral("fresh")});
    await(model->loadHistory());
    EXPECT_EQ(model->historyError(), std::nullopt);
    EXPECT_EQ(hashes(model->commits()), QStringList{first});
}

TEST(RepositoryModelLoaders, HistoryIsCutAtTheLimit) {
    TempRepo repo;
    // One more than the limit of 5000, which is the smallest history that gets cut.
    importCommits(repo, 5001);
    const auto model = makeModel(repo);
    await(model->loadHistory());
    EXPECT_EQ(model->commits().size(), 5000);
    EXPECT_TRUE(model->isHistoryTruncated());

    // Leaves exactly 5000 commits on the branch. A full list is thus no proof of a cut: the flag
    // has to depend on whether a further commit exists. The soft reset moves the branch and leaves
    // the files alone.
    repo.git(
        {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--soft"), QStringLiteral("HEAD~1")});
    await(model->loadHistory());
    EXPECT_EQ(model->commits().size(), 5000);
    EXPECT_FALSE(model->isHistoryTruncated());
}

TEST(RepositoryModelLoaders, OnlyTheNewestHistoryLoadAssignsItsResult) {
    TempRepo repo;
    // These commits go to the branch big, while main gets a single commit of its own, so the two
    // results cannot be confused.
    importCommits(repo, 4000, QStringLiteral("big"));
    const QString small = repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("small"));
    const auto model = makeModel(repo);

    // The slow load of the big branch starts first; the quick one for main starts after it.
    model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/heads/big")));
    // A QCoro task starts at the call, not at the await, so this load is already under way when
    // the selection changes and the second one begins.
    auto slow = model->loadHistory();
    model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/heads/main")));
    auto quick = model->loadHistory();
    // The newer load is awaited first. If the older one still assigned its result, that would come
    // last and show in the checks below.
    await(std::move(quick));
    await(std::move(slow));
    EXPECT_EQ(hashes(model->commits()), QStringList{small});
    EXPECT_EQ(model->loadedScopeKey(), QStringLiteral("refs/heads/main"));
    EXPECT_EQ(model->selectedCommitHash(), small);
    // Neither load may leave the flag on, the replaced one included.
    EXPECT_FALSE(model->isLoadingHistory());
}

TEST(RepositoryModelLoaders, WorkingCopyKeepsTheSelectedItemAndCountsEveryLoad) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    // Puts one file into two states: a.txt is listed once as staged and once as unstaged. With the
    // untracked new.txt that makes 3 items.
    repo.write(QStringLiteral("a.txt"), "staged");
    repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    repo.write(QStringLiteral("a.txt"), "unstaged too");
    repo.write(QStringLiteral("new.txt"), "n");
    const auto model = makeModel(repo);
    QSignalSpy revisions(model.get(), &RepositoryModel::workingCopyRevisionChanged);
    QSignalSpy items(model.get(), &RepositoryModel::workingCopyChanged);

    await(model->loadWorkingCopy());
    ASSERT_EQ(model->workingCopy().size(), 3);
    EXPECT_EQ(model->stagedCount(), 1);
    EXPECT_EQ(model->selectedWorkingCopyItemID(), QStringLiteral("staged-a.txt"));

    // The ID holds the area as well as the path, because the path alone would fit both entries of
    // a.txt.
    model->setSelectedWorkingCopyItemID(QStringLiteral("unstaged-a.txt"));
    await(model->loadWorkingCopy());
    EXPECT_EQ(model->selectedWorkingCopyItem()->area, WorkingCopyItem::Area::Unstaged);
    // Counts loads, not changes: the second load found an equal list and still raised the number.
    EXPECT_EQ(model->workingCopyRevision(), 2);
    EXPECT_EQ(revisions.count(), 2);
    EXPECT_EQ(items.count(), 1); // an equal list does not notify

    // Commits everything that was listed, so the selected entry is gone and no other is left to
    // fall back to.
    repo.git({QStringLiteral("add"), QStringLiteral("-A")});
    repo.git({QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("all")});
    await(model->loadWorkingCopy());
    EXPECT_TRUE(model->workingCopy().isEmpty());
    EXPECT_EQ(model->selectedWorkingCopyItemID(), std::nullopt);
    EXPECT_EQ(model->workingCopyRevision(), 3);
}

TEST(RepositoryModelLoaders, ALoadThatFindsNothingNewDoesNotNotify) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    repo.git({QStringLiteral("stash"), QStringLiteral("list")});
    const auto model = makeModel(repo);
    await(model->reloadAll());

    // The spies are attached after the first load, so they count what the second one sends for a
    // repository that has not changed.
    QSignalSpy commits(model.get(), &RepositoryModel::commitsChanged);
    QSignalSpy graph(model.get(), &RepositoryModel::graphChanged);
    QSignalSpy rows(model.get(), &RepositoryModel::historyItemsChanged);
    QSignalSpy branches(model.get(), &RepositoryModel::localBranchesChanged);
    QSignalSpy remotes(model.get(), &RepositoryModel::remotesChanged);
    QSignalSpy stashes(model.get(), &RepositoryModel::stashesChanged);
    QSignalSpy selection(model.get(), &RepositoryModel::selectedCommitHashChanged);
    QSignalSpy scope(model.get(), &RepositoryModel::loadedScopeKeyChanged);
    await(model->reloadAll());
    EXPECT_EQ(commits.count(), 0);
    EXPECT_EQ(graph.count(), 0);
    EXPECT_EQ(rows.count(), 1); // history rows notify on every assignment
    EXPECT_EQ(branches.count(), 0);
    EXPECT_EQ(remotes.count(), 0);
    EXPECT_EQ(stashes.count(), 0);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(scope.count(), 0);
}

TEST(RepositoryModelLoaders, StashesKeepTheSelectionWhileListed) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    repo.write(QStringLiteral("a.txt"), "one");
    repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
              QStringLiteral("one")});
    // The newest stash comes first in git's list, so "two" ends up at index 0 and "one" at index
    // 1.
    repo.write(QStringLiteral("a.txt"), "two");
    repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
              QStringLiteral("two")});
    const auto model = makeModel(repo);
    await(model->loadStashes());
    ASSERT_EQ(model->stashes().size(), 2);
    EXPECT_EQ(model->selectedStashHash(), model->stashes()[0].hash);

    const QString older = model->stashes()[1].hash;
    // Selects the entry that is not the default, so keeping it cannot be mistaken for a fresh
    // choice of the newest.
    model->setSelectedStashHash(older);
    await(model->loadStashes());
    EXPECT_EQ(model->selectedStashHash(), older);

    // This is the selected, older stash. Once it is gone the selection falls back to the newest,
    // and after the clear below to nothing.
    repo.git(
        {QStringLiteral("stash"), QStringLiteral("drop"), QStringLiteral("-q"), QStringLiteral("stash@{1}")});
    await(model->loadStashes());
    EXPECT_EQ(model->selectedStashHash(), model->stashes()[0].hash);
    repo.git({QStringLiteral("stash"), QStringLiteral("clear")});
    await(model->loadStashes());
    EXPECT_EQ(model->selectedStashHash(), std::nullopt);
}

TEST(RepositoryModelLoaders, AConflictedMergePrefillsAnEmptyComposer) {
    TempRepo repo;
    startConflictedMerge(repo);

    // Words typed before the merge is noticed win over the prepared message. The body is then left
    // empty too, so no part of the prepared text is mixed with the user's.
    const auto typed = makeModel(repo);
    typed->setCommitSubject(QStringLiteral("my own words"));
    await(typed->loadWorkingCopy());
    EXPECT_EQ(typed->operationState(), RepositoryOperationState::Merging);
    EXPECT_EQ(typed->commitSubject(), QStringLiteral("my own words"));
    EXPECT_EQ(typed->commitBody(), QString());

    // A message of our own making, with comment lines and padding around the description.
    repo.write(QStringLiteral(".git/MERGE_MSG"),
               "# comment first\nMerge branch 'side'\n\n  details\n# Conflicts:\n#\ta.txt\nmore\n\n");
    // A new model is needed, since the first has already seen this merge. Lines starting with #
    // are dropped, the first line left becomes the subject, and the rest becomes the body with its
    // outer blanks trimmed: "  details" and "more" come out as "details\nmore".
    const auto model = makeModel(repo);
    await(model->loadWorkingCopy());
    EXPECT_EQ(model->operationState(), RepositoryOperationState::Merging);
    EXPECT_EQ(model->commitSubject(), QStringLiteral("Merge branch 'side'"));
    EXPECT_EQ(model->commitBody(), QStringLiteral("details\nmore"));

    // Only the transition prefills: a cleared composer stays empty on the next load.
    model->setCommitSubject(QString());
    await(model->loadWorkingCopy());
    EXPECT_EQ(model->commitSubject(), QString());

    repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
    await(model->loadWorkingCopy());
    EXPECT_EQ(model->operationState(), RepositoryOperationState::None);
}

// The prepared message of a merge belongs to that merge: when it ends without a commit, the
// composer lets go of what is still the program's text and keeps what the user wrote.
TEST(RepositoryModelLoaders, AnEndedMergeTakesBackItsPreparedMessage) {
    // Subject and body are judged separately: in the edited run the subject stays because the user
    // wrote it, while the untouched body goes. The runs also end the merge in different ways,
    // outside the model and through it.
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "subject edited, aborted outside" : "untouched, aborted here");
        TempRepo repo;
        startConflictedMerge(repo);
        // Replaces git's own text so that the prepared message has a body that can be taken back.
        repo.write(QStringLiteral(".git/MERGE_MSG"), "Merge branch 'side'\n\nPrepared body\n");

        const auto model = makeModel(repo);
        await(model->loadWorkingCopy());
        ASSERT_EQ(model->commitSubject(), QStringLiteral("Merge branch 'side'"));
        ASSERT_EQ(model->commitBody(), QStringLiteral("Prepared body"));
        if (edited) {
            model->setCommitSubject(QStringLiteral("My own subject"));
            repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
            // The abort happened outside, so this load is where the model notices that the merge
            // has ended.
            await(model->loadWorkingCopy());
        } else {
            // No load follows here, as abortOperation brings the state and the composer up to date
            // itself.
            await(model->abortOperation());
        }
        EXPECT_EQ(model->operationState(), RepositoryOperationState::None);
        EXPECT_EQ(model->commitSubject(), edited ? QStringLiteral("My own subject") : QString());
        EXPECT_EQ(model->commitBody(), QString());
    }
}

// A terminal replaces the pick the composer was prepared for with another operation: the old
// subject must not go out with the next commit, and the new operation prepares its own.
TEST(RepositoryModelLoaders, AReplacedOperationTakesBackItsPreparedMessage) {
    // The revert expects an empty subject: it prepares none of its own, and the old "side" still
    // has to go.
    const struct {
        const char* name;
        QStringList replacement; // stops on a conflict
        QString subject;         // prepared for it
        bool edited;             // the user typed a subject of their own over the prepared one
    } cases[] = {
        {"a pick of another commit", {"cherry-pick", "other"}, "other", false},
        {"a revert", {"revert", "--no-edit", "main~1"}, "", false},
        {"a merge", {"merge", "other"}, "Merge branch 'other'", false},
        {"a pick of another commit, subject edited", {"cherry-pick", "other"}, "My own subject", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        startConflictedMerge(repo); // a.txt changed on side and on main
        repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
        // At this point main~1 is the base commit. After "main again" is committed below, the same
        // name in the revert case means the commit "main".
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"),
                  QStringLiteral("other"), QStringLiteral("main~1")});
        repo.commitFile(QStringLiteral("a.txt"), "other\n", QStringLiteral("other"));
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        // Rewrites the line once more, so reverting the commit below it conflicts; reverting the
        // newest commit would apply cleanly.
        repo.commitFile(QStringLiteral("a.txt"), "main again\n", QStringLiteral("main again"));
        // The first operation: stopping on this pick makes git prepare the message "side".
        ASSERT_NE(repo.gitStatus({QStringLiteral("cherry-pick"), QStringLiteral("side")}), 0);

        const auto model = makeModel(repo);
        await(model->loadWorkingCopy());
        ASSERT_EQ(model->commitSubject(), QStringLiteral("side"));
        if (c.edited)
            model->setCommitSubject(QStringLiteral("My own subject"));
        // Both commands run between two loads, so the model sees one operation turn into another
        // with no idle state in between. When a pick replaces a pick even the state is equal, so
        // the change must be found in the operation itself.
        repo.git({QStringLiteral("cherry-pick"), QStringLiteral("--abort")});
        ASSERT_NE(repo.gitStatus(c.replacement), 0);
        await(model->loadWorkingCopy());
        EXPECT_NE(model->operationState(), RepositoryOperationState::None);
        // A subject the user typed survives the change, and the new operation's text is not put
        // over it.
        EXPECT_EQ(model->commitSubject(), c.subject);
        EXPECT_EQ(model->commitBody(), QString());
    }
}

TEST(RepositoryModelLoaders, ARebaseWinsOverAMergeHead) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    // The states are imitated with bare files instead of real operations. A rebase folder and a
    // MERGE_HEAD lie side by side, so the order in which the model judges them decides the result.
    QDir(repo.path()).mkpath(QStringLiteral(".git/rebase-merge"));
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(repo.filePath(QStringLiteral(".git/MERGE_HEAD"))).open(QIODevice::WriteOnly);
    repo.write(QStringLiteral(".git/MERGE_MSG"), "subject\n");
    const auto model = makeModel(repo);
    await(model->loadWorkingCopy());
    EXPECT_EQ(model->operationState(), RepositoryOperationState::Rebasing);
    EXPECT_EQ(model->commitSubject(), QString()); // a rebase prefills nothing

    QDir(repo.filePath(QStringLiteral(".git/rebase-merge"))).removeRecursively();
    QFile::remove(repo.filePath(QStringLiteral(".git/MERGE_HEAD")));
    // MERGE_MSG is still there from before. Going from a rebase to a pick counts as a new
    // operation, and unlike the rebase this one does fill in the subject.
    QFile(repo.filePath(QStringLiteral(".git/CHERRY_PICK_HEAD"))).open(QIODevice::WriteOnly);
    await(model->loadWorkingCopy());
    EXPECT_EQ(model->operationState(), RepositoryOperationState::CherryPicking);
    EXPECT_EQ(model->commitSubject(), QStringLiteral("subject"));
}

TEST(RepositoryModelLoaders, ALinkedWorkTreeReadsItsStateAtTheAbsolutePathsGitPrints) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    // An empty folder that gives the second work tree a place outside the first repository.
    TempRepo linkedParent(TempRepo::Kind::Empty);
    const QString linked = linkedParent.path() + QStringLiteral("/linked");
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
              QStringLiteral("side"), linked});
    // The linked tree's own Git folder lies outside it; git names its files by absolute paths.
    QFile(repo.filePath(QStringLiteral(".git/worktrees/linked/MERGE_HEAD"))).open(QIODevice::WriteOnly);

    const auto model = RepositoryModel::create(linked, std::nullopt);
    await(model->loadWorkingCopy());
    EXPECT_EQ(model->operationState(), RepositoryOperationState::Merging);
    // MERGE_HEAD was put into the linked tree's own Git folder, so the main tree must not report
    // that merge.
    const auto main = makeModel(repo);
    await(main->loadWorkingCopy());
    EXPECT_EQ(main->operationState(), RepositoryOperationState::None);
}

TEST(RepositoryModelLoaders, FailedLoadsEmptyTheirListsOutsideARepository) {
    TempRepo folder(TempRepo::Kind::Empty);
    const auto model = RepositoryModel::create(folder.path(), std::nullopt);
    // Puts old values into the lists first. A new model would be empty anyway, so without them the
    // checks could not show that a failed load clears its list.
    model->setLocalBranches({SidebarRef{}});
    model->setRemotes({QStringLiteral("origin")});
    model->setStashes({Stash{}});
    model->setWorkingCopy({WorkingCopyItem{}});
    model->setOperationState(RepositoryOperationState::Merging);
    await(model->loadRefs());
    await(model->loadWorkingCopy());
    await(model->loadStashes());
    EXPECT_TRUE(model->localBranches().isEmpty());
    EXPECT_TRUE(model->remotes().isEmpty());
    EXPECT_TRUE(model->stashes().isEmpty());
    EXPECT_TRUE(model->workingCopy().isEmpty());
    // A load that fails counts as well.
    EXPECT_EQ(model->workingCopyRevision(), 1);
    EXPECT_EQ(model->operationState(), RepositoryOperationState::None);
}

TEST(RepositoryModelLifetime, ASuspendedLoadKeepsItsModelAlive) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    // Becomes null when the object is destroyed and does not keep it alive itself.
    QPointer<RepositoryModel> watch;
    QCoro::Task<> task;
    {
        auto model = makeModel(repo);
        watch = model.get();
        // The end of this block drops the test's own reference while the reload is still
        // suspended; the task is declared outside so that it outlives the block.
        task = model->reloadAll();
    }
    EXPECT_FALSE(watch.isNull()); // held by the running task, not by us
    await(std::move(task));
    // The object may be destroyed a little later than the task ends, so the test waits for it
    // instead of checking at once.
    EXPECT_TRUE(waitUntil([&] { return watch.isNull(); }));
}

TEST(RepositoryModelNotification, EqualValuesAreStoredSilentlyExceptForRequests) {
    TempRepo repo;
    const auto model = makeModel(repo);
    QSignalSpy subject(model.get(), &RepositoryModel::commitSubjectChanged);
    QSignalSpy selection(model.get(), &RepositoryModel::sidebarSelectionChanged);
    QSignalSpy sheet(model.get(), &RepositoryModel::activeSheetChanged);
    QSignalSpy confirmation(model.get(), &RepositoryModel::pendingConfirmationChanged);

    // The second equal value sends nothing, hence one signal. The sidebar selection likewise
    // signals once, for its move away from the initial history.
    model->setCommitSubject(QStringLiteral("x"));
    model->setCommitSubject(QStringLiteral("x"));
    model->setSidebarSelection(SidebarSelection::history()); // the initial value
    model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/heads/a")));
    model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/heads/a")));
    // A sheet or a confirmation is a request, so asking for the same one again must be noticed:
    // each call signals, even one that sets nothing over nothing.
    model->setActiveSheet(RepositorySheet::stash());
    model->setActiveSheet(RepositorySheet::stash());
    model->setPendingConfirmation(std::nullopt);
    model->setPendingConfirmation(std::nullopt);
    EXPECT_EQ(subject.count(), 1);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(sheet.count(), 2);
    EXPECT_EQ(confirmation.count(), 2);

    // The id joins the kind with the starting point; when none is given, HEAD stands in its place.
    EXPECT_EQ(RepositorySheet::newBranch().id(), QStringLiteral("branch-HEAD"));
    EXPECT_EQ(RepositorySheet::newBranch(QStringLiteral("abc")).id(), QStringLiteral("branch-abc"));
    EXPECT_EQ(RepositorySheet::newTag(QStringLiteral("abc")).id(), QStringLiteral("tag-abc"));
    EXPECT_EQ(RepositorySheet::createPullRequest().id(), QStringLiteral("pull-request"));
    // Two default confirmations still get different ids, so a repeated request can be told from
    // the one before.
    EXPECT_NE(PendingConfirmation().id, PendingConfirmation().id);
}

TEST(RepositoryModelLoaders, TheHistoryListsAgreeWheneverOneOfThemNotifies) {
    TempRepo repo;
    const QString first = repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    const auto model = makeModel(repo);
    // Runs before the check is connected, so its signals are not among those counted below.
    await(model->loadHistory());

    // What a view painting on any of the three signals would read.
    QStringList faults;
    int notifications = 0;
    // Called from within a signal, so it sees the model at the moment of the notification. The
    // lists can agree there only if the loader has stored all three before it sends the first
    // signal.
    const auto check = [&] {
        ++notifications;
        if (model->graph().size() != model->commits().size())
            faults << QStringLiteral("%1 commits, %2 graph rows")
                          .arg(model->commits().size())
                          .arg(model->graph().size());
        // Month rows stand for no commit and are passed over. The range is tested before the
        // element is read, because an outdated row could point past the end of a shorter list.
        for (const HistoryItem& item : model->historyItems())
            if (!item.isMonth() &&
                (item.index >= model->commits().size() || model->commits()[item.index].hash != item.hash))
                faults << QStringLiteral("row for %1 at %2").arg(item.hash).arg(item.index);
        // Compares addresses, not hashes: the lookup must lead to the entry in the present list
        // and not to one from a list that was replaced.
        for (const Commit& commit : model->commits())
            if (const Commit* listed = model->listedCommit(commit.hash); listed != &commit)
                faults << QStringLiteral("lookup of %1").arg(commit.hash);
        // With no commits the loop above does nothing, so a lookup left over from the earlier
        // history is tested with a hash known to have been in it.
        if (model->commits().isEmpty() && model->listedCommit(first))
            faults << QStringLiteral("lookup of %1 in an empty history").arg(first);
    };
    // Connected without a receiver object, the lambda is called directly during the emit, before
    // the loader goes on.
    QObject::connect(model.get(), &RepositoryModel::commitsChanged, check);
    QObject::connect(model.get(), &RepositoryModel::graphChanged, check);
    QObject::connect(model.get(), &RepositoryModel::historyItemsChanged, check);

    repo.commitFile(QStringLiteral("b.txt"), "b", QStringLiteral("second"));
    await(model->loadHistory()); // grows
    model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/heads/missing")));
    await(model->loadHistory()); // fails: all three empty
    model->setSidebarSelection(SidebarSelection::history());
    await(model->loadHistory());
    // Three loads with three signals each. A lower number would mean that some change was never
    // checked.
    EXPECT_EQ(notifications, 9);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
