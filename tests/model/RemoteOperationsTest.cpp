/*
 * Runs the model's fetch, pull and push against real Git repositories and checks three things: the
 * commands that were run, the texts the model reports, and the state of the repositories
 * afterwards. Most tests start from a work tree that has pushed main to a bare remote and a model
 * that has loaded it. They then change something behind the model's back, start recording, and
 * await one operation. Order matters here: changes made with Git directly stay unknown to the
 * model until it reloads, and a trace started too early would also hold the commands of the setup.
 */
#include "GitTrace.h"
#include "ModelTestSupport.h"
#include "support/Await.h"
#include "support/GTestQt.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A work tree whose main branch tracks main of a bare repository named origin.
struct WithRemote {
    // Bare, because Git by default refuses a push to the branch that is checked out, and the tests
    // push to main from two places.
    TempRepo remote{TempRepo::Kind::Bare};
    TempRepo repo;
    std::shared_ptr<RepositoryModel> model;

    WithRemote() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), remote.path()});
        // -u records origin/main as the upstream of main. The behind count and the push without
        // arguments both depend on it.
        repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        model = makeModel(repo);
        // Loaded here, so a GitTrace or ActivityLog created after the fixture starts with the
        // operation under test and not with this reload.
        await(model->reloadAll());
    }

    // A commit that reaches the remote from another clone.
    QString pushFromElsewhere(const QString& file) {
        // A fresh clone per call already contains what earlier calls pushed, so its push is a
        // fast-forward. The work tree of the fixture is not touched and stays one commit behind
        // for each call until it fetches or pulls.
        TempRepo other(TempRepo::Kind::Empty);
        runGit(other.path(),
               {QStringLiteral("clone"), QStringLiteral("-q"), remote.path(), QStringLiteral("c")});
        const QString clone = other.path() + QStringLiteral("/c");
        // The contents are the same on each call, so the name must be new to the remote. A
        // repeated name would leave nothing to commit.
        QFile out(clone + QStringLiteral("/") + file);
        out.open(QIODevice::WriteOnly);
        out.write("x\n");
        out.close();
        runGit(clone, {QStringLiteral("add"), QStringLiteral("-A")});
        runGit(clone, {QStringLiteral("commit"), QStringLiteral("-qm"), file});
        runGit(clone, {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"),
                       QStringLiteral("main")});
        // Git ends the hash with a newline, which has to go before it can equal a hash held by the
        // model.
        return runGit(clone, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
    }
};

// Records every value the progress text takes.
struct ActivityLog {
    QStringList values;
    // The connection has no receiver object, so it lasts as long as the model and keeps the
    // address of this log. The log must therefore not be copied or moved, and no activity may be
    // signalled once it is gone.
    explicit ActivityLog(RepositoryModel* model) {
        // The end of an operation clears the text and is logged as "none", so one complete
        // operation gives two entries, for example "Fetching…" and "none".
        QObject::connect(model, &RepositoryModel::activityChanged,
                         [this, model] { values << model->activity().value_or(QStringLiteral("none")); });
    }
};

} // namespace

TEST(RemoteOperations, FetchBringsTheRemoteCommitsIntoRefsAndHistory) {
    WithRemote fixture;
    const QString remoteHead = fixture.pushFromElsewhere(QStringLiteral("b.txt"));
    ActivityLog log(fixture.model.get());
    GitTrace trace;
    await(fixture.model->fetch());
    EXPECT_EQ(log.values, (QStringList{QStringLiteral("Fetching…"), QStringLiteral("none")}));
    ASSERT_FALSE(trace.commands().isEmpty());
    // The reload that follows runs further commands through the same trace, so the fetch is looked
    // for in first place.
    EXPECT_EQ(trace.commands().first(),
              (QStringList{QStringLiteral("fetch"), QStringLiteral("--all"), QStringLiteral("--prune")}));
    EXPECT_EQ(fixture.model->operationError(), std::nullopt);
    // A fetch does not move the local main, so the new commit can head the list only if history
    // also covers the remote-tracking branches.
    EXPECT_EQ(fixture.model->commits().first().hash, remoteHead);
    EXPECT_EQ(fixture.model->localBranches().first().behind, 1);
}

TEST(RemoteOperations, AFailedFetchIsReportedAndStillReloads) {
    WithRemote fixture;
    // The remote now points at a path that does not exist, so the fetch fails locally without any
    // network.
    fixture.repo.git({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("origin"),
                      fixture.remote.path() + QStringLiteral("/missing")});
    const qint64 revision = fixture.model->workingCopyRevision();
    await(fixture.model->fetch());
    ASSERT_TRUE(fixture.model->operationError().has_value());
    EXPECT_FALSE(fixture.model->operationError()->isEmpty());
    // One step up means the working copy was loaded exactly once after the failure.
    EXPECT_EQ(fixture.model->workingCopyRevision(), revision + 1);
    // A failed operation must clear its text and its running count too, or the model would look
    // busy for good.
    EXPECT_EQ(fixture.model->activity(), std::nullopt);
    EXPECT_EQ(fixture.model->runningOperations(), 0);
}

TEST(RemoteOperations, PullRunsTheCommandOfItsMode) {
    struct Case {
        PullMode mode;
        // Without a value the setting is removed before the pull. A string is written to the
        // configuration as it stands, blanks included.
        std::optional<QString> pullRebase;
        QStringList expected;
    };
    // Standard leaves the choice to pull.rebase when that has a value, even "false", and then adds
    // no option. Unset or blank, as with the two spaces, it falls back to --no-rebase. The other
    // modes pass their own option whatever the setting says, as Merge does with "true".
    const QList<Case> cases{
        {PullMode::Standard, std::nullopt, {QStringLiteral("pull"), QStringLiteral("--no-rebase")}},
        {PullMode::Standard, QStringLiteral("false"), {QStringLiteral("pull")}},
        {PullMode::Standard, QStringLiteral("true"), {QStringLiteral("pull")}},
        {PullMode::Standard, QStringLiteral("  "), {QStringLiteral("pull"), QStringLiteral("--no-rebase")}},
        {PullMode::Merge, QStringLiteral("true"), {QStringLiteral("pull"), QStringLiteral("--no-rebase")}},
        {PullMode::Rebase, std::nullopt, {QStringLiteral("pull"), QStringLiteral("--rebase")}},
        {PullMode::FastForwardOnly, std::nullopt, {QStringLiteral("pull"), QStringLiteral("--ff-only")}},
    };
    WithRemote fixture;
    int round = 0;
    for (const Case& c : cases) {
        // Unsetting a key that is not there makes Git exit with an error, as in the first round,
        // so the status is ignored.
        fixture.repo.gitStatus(
            {QStringLiteral("config"), QStringLiteral("--unset"), QStringLiteral("pull.rebase")});
        if (c.pullRebase)
            fixture.repo.git({QStringLiteral("config"), QStringLiteral("pull.rebase"), *c.pullRebase});
        // The counter gives f1, f2 and so on, one new remote commit per round, so each pull has
        // something to bring in.
        const QString remoteHead = fixture.pushFromElsewhere(QStringLiteral("f") + QString::number(++round));
        GitTrace trace;
        await(fixture.model->pull(c.mode));
        // The reload adds other commands to the trace. Filtering leaves the pulls, and comparing
        // whole lists also shows that there was exactly one.
        QList<QStringList> pulls;
        for (const QStringList& command : trace.commands())
            if (command.first() == QStringLiteral("pull"))
                pulls << command;
        EXPECT_EQ(pulls, QList<QStringList>{c.expected})
            << int(c.mode) << " " << c.pullRebase.value_or("unset").toStdString();
        // The streamed text is evaluated only when the check fails, which is when there is an
        // error to dereference.
        EXPECT_EQ(fixture.model->operationError(), std::nullopt)
            << fixture.model->operationError()->toStdString();
        // The work tree never has commits of its own, so merge, rebase and fast-forward all end on
        // the remote commit.
        EXPECT_EQ(fixture.repo.head(), remoteHead);
    }
}

TEST(RemoteOperations, PullStopsWhenTheConfigurationCannotBeRead) {
    WithRemote fixture;
    // A section header without its closing bracket makes Git fail on reading the file. That must
    // not pass for an unset pull.rebase, which would lead to a pull with --no-rebase.
    QFile config(fixture.repo.filePath(QStringLiteral(".git/config")));
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("[broken\n");
    config.close();
    GitTrace trace;
    await(fixture.model->pull(PullMode::Standard));
    EXPECT_EQ(trace.count(QStringLiteral("pull")), 0);
    ASSERT_TRUE(fixture.model->operationError().has_value());
    EXPECT_TRUE(fixture.model->operationError()->contains(QStringLiteral("config")))
        << fixture.model->operationError()->toStdString();
}

TEST(RemoteOperations, PushSetsAnUpstreamOnThePreferredRemoteWhenThereIsNone) {
    WithRemote fixture;
    // After the rename, aaa sorts before the newly added origin. Taking the first remote would
    // pick aaa, so the push below shows that origin is preferred by name.
    fixture.repo.git({QStringLiteral("remote"), QStringLiteral("rename"), QStringLiteral("origin"),
                      QStringLiteral("aaa")});
    TempRepo second(TempRepo::Kind::Bare);
    fixture.repo.git(
        {QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), second.path()});
    // A branch started from a local branch gets no upstream by default, which is the case under
    // test.
    fixture.repo.git(
        {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("feature")});
    await(fixture.model->reloadAll());
    ASSERT_EQ(fixture.model->remotes(), (QStringList{QStringLiteral("aaa"), QStringLiteral("origin")}));

    GitTrace trace;
    await(fixture.model->push(false));
    EXPECT_EQ(fixture.model->operationError(), std::nullopt);
    // --end-of-options keeps a remote or branch name that starts with a dash from being read as an
    // option, and the full ref name cannot be confused with a tag called feature.
    EXPECT_EQ(trace.commands().first(),
              (QStringList{QStringLiteral("push"), QStringLiteral("--set-upstream"),
                           QStringLiteral("--end-of-options"), QStringLiteral("origin"),
                           QStringLiteral("refs/heads/feature")}));
    EXPECT_EQ(fixture.model->currentBranch()->upstream, QStringLiteral("origin/feature"));

    // With a live upstream nothing is added.
    EXPECT_EQ(fixture.model->pushArguments(false), QStringList{QStringLiteral("push")});
    EXPECT_EQ(fixture.model->pushArguments(true),
              (QStringList{QStringLiteral("push"), QStringLiteral("--force-with-lease")}));
}

TEST(RemoteOperations, PushOfABranchWhoseUpstreamIsGoneSetsItAgain) {
    WithRemote fixture;
    fixture.repo.git(
        {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("feature")});
    fixture.repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                      QStringLiteral("origin"), QStringLiteral("feature")});
    // Deleting the branch in the remote and pruning removes origin/feature, while the
    // configuration of feature still names it as upstream. That is the state the model reports as
    // gone.
    fixture.remote.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("feature")});
    fixture.repo.git({QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("--prune")});
    await(fixture.model->loadRefs());
    ASSERT_TRUE(fixture.model->currentBranch()->isUpstreamGone);

    await(fixture.model->push(false));
    EXPECT_EQ(fixture.model->operationError(), std::nullopt);
    EXPECT_FALSE(fixture.model->currentBranch()->isUpstreamGone);
    // The output of git keeps its newline and head() has none, so one is added for the comparison.
    EXPECT_EQ(fixture.remote.git({QStringLiteral("rev-parse"), QStringLiteral("feature")}),
              fixture.repo.head() + u'\n');
}

TEST(RemoteOperations, ForcePushWithALiveUpstreamUsesTheLease) {
    WithRemote fixture;
    // The amended commit does not descend from the main of the remote, so a plain push would be
    // rejected. The lease holds because origin/main still matches the remote.
    fixture.repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--amend"),
                      QStringLiteral("-m"), QStringLiteral("rewritten")});
    await(fixture.model->reloadAll());
    ActivityLog log(fixture.model.get());
    GitTrace trace;
    await(fixture.model->push(true));
    EXPECT_EQ(log.values, (QStringList{QStringLiteral("Force pushing…"), QStringLiteral("none")}));
    EXPECT_EQ(trace.commands().first(),
              (QStringList{QStringLiteral("push"), QStringLiteral("--force-with-lease")}));
    EXPECT_EQ(fixture.model->operationError(), std::nullopt);
    EXPECT_EQ(fixture.remote.git({QStringLiteral("rev-parse"), QStringLiteral("main")}),
              fixture.repo.head() + u'\n');
}

TEST(RemoteOperations, PushRefusesWithoutABranchOrARemote) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    const auto model = makeModel(repo);
    await(model->reloadAll());

    // No remote at all.
    ActivityLog log(model.get());
    GitTrace trace;
    await(model->push(false));
    EXPECT_EQ(model->operationError(), QStringLiteral("This repository has no remotes to push to."));
    // The refusal comes from inside the operation, so the progress text appears and is cleared
    // although no push runs.
    EXPECT_EQ(log.values, (QStringList{QStringLiteral("Pushing…"), QStringLiteral("none")}));
    await(model->pushTags());
    EXPECT_EQ(model->operationError(), QStringLiteral("This repository has no remotes to push to."));
    EXPECT_EQ(trace.count(QStringLiteral("push")), 0);
    EXPECT_EQ(trace.count(QStringLiteral("for-each-ref")), 2); // both still reloaded

    // A detached head.
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach")});
    // The model learns of the detached head only through this load.
    await(model->loadRefs());
    await(model->push(false));
    // Both obstacles exist now, so this message shows that the branch is checked before the
    // remotes.
    EXPECT_EQ(model->operationError(),
              QStringLiteral("You’re not on a branch. Check out a branch before pushing."));
    EXPECT_EQ(trace.count(QStringLiteral("push")), 0);
    EXPECT_EQ(model->runningOperations(), 0);
}

TEST(RemoteOperations, PushTagsSendsEveryTagToThePreferredRemote) {
    WithRemote fixture;
    // One lightweight and one annotated tag: an option such as --follow-tags would send annotated
    // tags alone and leave out v1.
    fixture.repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
    fixture.repo.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v2"), QStringLiteral("-m"),
                      QStringLiteral("two")});
    ActivityLog log(fixture.model.get());
    await(fixture.model->pushTags());
    EXPECT_EQ(log.values, (QStringList{QStringLiteral("Pushing tags…"), QStringLiteral("none")}));
    EXPECT_EQ(fixture.model->operationError(), std::nullopt);
    EXPECT_EQ(fixture.remote.git({QStringLiteral("tag")}), QStringLiteral("v1\nv2\n"));
}
