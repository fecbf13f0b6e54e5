/*
 * Runs the model's branch, tag, merge and rebase operations on real repositories and checks each
 * from two sides: the exact git arguments that were traced and the refs, commits or files that
 * result. A test prepares the repository with plain git, calls loadAll so that the model knows the
 * refs, picks a row by full ref name and awaits the operation. The trace and the activity texts
 * pile up during a test, so they are cleared where a later check must not match an earlier
 * command. Two rules recur in the expected commands: names follow --end-of-options, and full ref
 * names are used where a short one could mean something else.
 */
#include "OperationFixture.h"

#include <QFile>

namespace {

// A legal ref name that Git would read as an option if it were passed bare. Ref names cannot
// contain spaces, so ${IFS} takes the place of one when a shell expands it; if the command ever
// ran, a file named PWNED would appear.
const QString execBranch = QStringLiteral("--exec=touch${IFS}PWNED");

// Each test starts on main with one commit, tagged v1. The bare origin has main and feature/x,
// while locally feature/x is present only as a remote-tracking ref.
class BranchOperationsTest : public OperationFixture {
protected:
    // The model is created last and is not loaded here, so each test can still change the
    // repository before it calls loadAll.
    void SetUp() override {
        base = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        addRemote(QStringLiteral("origin"), origin);
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"),
                  QStringLiteral("feature/x")});
        repo.commitFile(QStringLiteral("x.txt"), "x\n", QStringLiteral("feature"));
        repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"),
                  QStringLiteral("main"), QStringLiteral("feature/x")});
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        // The branch has been pushed by now, so its commit survives on origin. The capital -D is
        // needed because main does not contain that commit and -d would refuse.
        repo.git({QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("-D"),
                  QStringLiteral("feature/x")});
        repo.git({QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin")});
        repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
        model = makeModel();
    }

    void addRemote(const QString& name, const TempRepo& bare) {
        repo.git({QStringLiteral("remote"), QStringLiteral("add"), name, bare.path()});
    }

    // rev-parse --verify exits with 0 only if the name resolves. Any TempRepo will do, and some
    // tests pass the working repository itself.
    bool remoteHas(const TempRepo& bare, const QString& ref) const {
        return bare.gitStatus(
                   {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"), ref}) == 0;
    }

    // Git prints nothing here when HEAD is detached, so an empty result means that no branch is
    // checked out.
    QString currentBranchName() const {
        return repo.git({QStringLiteral("branch"), QStringLiteral("--show-current")}).trimmed();
    }

    // Declared before the model, so the bare repository is destroyed after it.
    TempRepo origin{TempRepo::Kind::Bare};
    // Hash of the first commit, the one v1 points to.
    QString base;
    // Shared ownership lets a test drop the model and check that nothing else keeps it alive.
    std::shared_ptr<RepositoryModel> model;
};

// Covers the four outcomes: a local branch is switched to, a remote branch without a local one
// gets a tracking branch, a remote branch with a local one switches to that, and a tag detaches
// HEAD.
TEST_F(BranchOperationsTest, CheckoutChoosesTheSwitchByRefKind) {
    repo.git({QStringLiteral("branch"), QStringLiteral("side")});
    loadAll(*model);

    await(model->checkout(row(*model, QStringLiteral("refs/heads/side"))));
    EXPECT_TRUE(ran({QStringLiteral("switch"), QStringLiteral("--end-of-options"), QStringLiteral("side")}));
    EXPECT_EQ(currentBranchName(), QStringLiteral("side"));

    // No local feature/x yet: a tracking branch is made.
    const SidebarRef remote = row(*model, QStringLiteral("refs/remotes/origin/feature/x"));
    await(model->checkout(remote));
    EXPECT_TRUE(ran({QStringLiteral("switch"), QStringLiteral("--track"), QStringLiteral("--end-of-options"),
                     QStringLiteral("refs/remotes/origin/feature/x")}));
    EXPECT_EQ(currentBranchName(), QStringLiteral("feature/x"));

    // Now it exists, so the same row switches to it.
    await(model->checkout(row(*model, QStringLiteral("refs/heads/main"))));
    trace.clear();
    // The row is the copy taken before the local branch existed. The choice must therefore come
    // from what the model knows at the time of the call, not from the row.
    await(model->checkout(remote));
    EXPECT_TRUE(
        ran({QStringLiteral("switch"), QStringLiteral("--end-of-options"), QStringLiteral("feature/x")}));

    await(model->checkout(row(*model, QStringLiteral("refs/tags/v1"))));
    // A switch to a tag needs --detach, and the full name keeps it apart from a branch called v1.
    EXPECT_TRUE(ran({QStringLiteral("switch"), QStringLiteral("--detach"), QStringLiteral("--end-of-options"),
                     QStringLiteral("refs/tags/v1")}));
    EXPECT_TRUE(currentBranchName().isEmpty());

    EXPECT_FALSE(model->operationError());
    // The text names the row that was chosen, so it says origin/feature/x even when the local
    // branch is the one switched to.
    EXPECT_EQ(
        activities,
        (QStringList{QStringLiteral("Checking out side…"), QStringLiteral("Checking out origin/feature/x…"),
                     QStringLiteral("Checking out main…"), QStringLiteral("Checking out origin/feature/x…"),
                     QStringLiteral("Checking out v1…")}));
}

TEST_F(BranchOperationsTest, NamesThatLookLikeOptionsStayNames) {
    // update-ref is used because git tag and git branch refuse to create names that begin with a
    // dash. The tag is made while HEAD is still at the first commit.
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/tags/-f"), QStringLiteral("HEAD")});
    // The commit on ahead gives the rebase something to do: main has no commits of its own, so
    // rebasing it onto the option-like branch moves it exactly to ahead.
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("ahead")});
    repo.commitFile(QStringLiteral("ahead.txt"), "1\n", QStringLiteral("ahead"));
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    repo.git(
        {QStringLiteral("update-ref"), QStringLiteral("refs/heads/") + execBranch, QStringLiteral("ahead")});
    loadAll(*model);

    // Rebasing onto it must not run the command hidden in its name.
    await(model->checkout(row(*model, QStringLiteral("refs/heads/main"))));
    const GitRef exec = row(*model, QStringLiteral("refs/heads/") + execBranch).ref;
    await(model->rebase(exec));
    EXPECT_TRUE(ran({QStringLiteral("rebase"), QStringLiteral("--end-of-options"), exec.fullName}));
    EXPECT_FALSE(QFile::exists(repo.filePath(QStringLiteral("PWNED"))));
    EXPECT_EQ(repo.head(), repo.git({QStringLiteral("rev-parse"), QStringLiteral("ahead")}).trimmed());

    // After the rebase there is nothing left to merge, so this step only checks the command. The
    // message uses the short name, while the ref to merge is passed in full.
    await(model->merge(exec));
    EXPECT_TRUE(ran({QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("-m"),
                     QStringLiteral("Merge branch '") + execBranch + QStringLiteral("'"),
                     QStringLiteral("--end-of-options"), exec.fullName}));

    await(model->checkout(row(*model, QStringLiteral("refs/heads/") + execBranch)));
    EXPECT_EQ(currentBranchName(), execBranch);
    await(model->checkout(row(*model, QStringLiteral("refs/tags/-f"))));
    EXPECT_EQ(repo.head(), base);
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();

    // Git will not delete a branch that is checked out, and its merged check is made against HEAD.
    // Main took in the branch's commit through the rebase, so the delete below succeeds without
    // force and without a question.
    await(model->checkout(row(*model, QStringLiteral("refs/heads/main"))));
    await(model->deleteBranch(row(*model, QStringLiteral("refs/heads/") + execBranch), false));
    await(model->deleteTag(QStringLiteral("-f")));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    // for-each-ref prints nothing for refs that are gone.
    EXPECT_TRUE(repo.git({QStringLiteral("for-each-ref"), QStringLiteral("refs/heads/") + execBranch,
                          QStringLiteral("refs/tags/-f")})
                    .isEmpty());
    EXPECT_FALSE(QFile::exists(repo.filePath(QStringLiteral("PWNED"))));
}

TEST_F(BranchOperationsTest, CreateBranchWithOrWithoutCheckout) {
    loadAll(*model);
    await(model->createBranch(QStringLiteral("topic"), QStringLiteral("v1"), true));
    // The new name is the value of -c, so it cannot be taken for an option itself; only the start
    // point has to follow --end-of-options.
    EXPECT_TRUE(ran({QStringLiteral("switch"), QStringLiteral("-c"), QStringLiteral("topic"),
                     QStringLiteral("--end-of-options"), QStringLiteral("v1")}));
    EXPECT_EQ(currentBranchName(), QStringLiteral("topic"));

    // Without a start point the argument is left out, and Git starts the branch at HEAD.
    await(model->createBranch(QStringLiteral("plain"), std::nullopt, false));
    EXPECT_TRUE(ran({QStringLiteral("branch"), QStringLiteral("--end-of-options"), QStringLiteral("plain")}));
    EXPECT_EQ(currentBranchName(), QStringLiteral("topic"));
    EXPECT_EQ(activities, QStringList(2, QStringLiteral("Creating branch…")));
    // The model has followed the first call to topic, and the second call, which only creates a
    // branch, leaves it there.
    ASSERT_TRUE(model->currentBranch());
    EXPECT_EQ(model->currentBranch()->ref.name, QStringLiteral("topic"));
}

// Git's refusal of -d for an unmerged branch becomes a question instead of an error. Nothing is
// deleted until the confirmation's action runs, and that action repeats the delete with -D.
TEST_F(BranchOperationsTest, UnmergedBranchAsksBeforeTheForcedDelete) {
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("unmerged")});
    repo.commitFile(QStringLiteral("u.txt"), "u\n", QStringLiteral("only here"));
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    loadAll(*model);
    int confirmations = 0;
    QObject::connect(model.get(), &RepositoryModel::pendingConfirmationChanged, model.get(),
                     [&] { ++confirmations; });

    await(model->deleteBranch(row(*model, QStringLiteral("refs/heads/unmerged")), false));
    EXPECT_TRUE(ran({QStringLiteral("branch"), QStringLiteral("-d"), QStringLiteral("--end-of-options"),
                     QStringLiteral("unmerged")}));
    EXPECT_FALSE(model->operationError());
    // The first operation is over by the time the question is shown: it is not counted as running
    // and leaves no activity text.
    EXPECT_EQ(model->runningOperations(), 0);
    EXPECT_FALSE(model->activity());
    ASSERT_TRUE(model->pendingConfirmation());
    EXPECT_EQ(confirmations, 1);
    const PendingConfirmation confirmation = *model->pendingConfirmation();
    EXPECT_EQ(confirmation.title, QStringLiteral("“unmerged” is not fully merged."));
    EXPECT_EQ(confirmation.message,
              QStringLiteral("Deleting it may lose commits that aren’t on any other branch."));
    EXPECT_EQ(confirmation.actionTitle, QStringLiteral("Delete Anyway"));
    EXPECT_TRUE(confirmation.isDestructive);
    // Here the helper looks into the working repository: the branch is still there after the
    // refusal.
    EXPECT_TRUE(remoteHas(repo, QStringLiteral("refs/heads/unmerged")));

    trace.clear();
    await(confirmation.action());
    EXPECT_TRUE(ran({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("--end-of-options"),
                     QStringLiteral("unmerged")}));
    EXPECT_FALSE(remoteHas(repo, QStringLiteral("refs/heads/unmerged")));
    EXPECT_EQ(activities, QStringList(2, QStringLiteral("Deleting branch…")));

    // Other refusals are errors, and a forced delete never asks.
    model->setPendingConfirmation(std::nullopt);
    // Git refuses this one because main is checked out, which has nothing to do with merging, so
    // it must surface as an error.
    await(model->deleteBranch(row(*model, QStringLiteral("refs/heads/main")), false));
    ASSERT_TRUE(model->operationError());
    EXPECT_FALSE(model->pendingConfirmation());
    // Reset so that the next check cannot be satisfied by the error from deleting main.
    model->setOperationError(std::nullopt);
    // Built by hand because a branch that does not exist has no row to look up.
    SidebarRef gone;
    gone.ref = {QStringLiteral("refs/heads/gone"), QStringLiteral("gone"), RefKind::LocalBranch};
    await(model->deleteBranch(gone, true));
    ASSERT_TRUE(model->operationError());
    EXPECT_FALSE(model->pendingConfirmation());
}

TEST_F(BranchOperationsTest, ConfirmationHoldsTheModelWeakly) {
    // With an upstream set, git branch -d compares against the upstream, which contains the
    // commit, and would delete without complaint. --no-track leaves HEAD as the reference, so the
    // branch counts as unmerged.
    repo.git({QStringLiteral("branch"), QStringLiteral("--no-track"), QStringLiteral("unmerged"),
              QStringLiteral("origin/feature/x")});
    loadAll(*model);
    await(model->deleteBranch(row(*model, QStringLiteral("refs/heads/unmerged")), false));
    ASSERT_TRUE(model->pendingConfirmation());
    // The model's own value goes away with the model, so the action is kept in a copy.
    const PendingConfirmation confirmation = *model->pendingConfirmation();
    std::weak_ptr<RepositoryModel> weak = model;
    model.reset();
    // Fails if the copied confirmation owns the model. The action must then finish without running
    // a single git command, and the branch stays.
    ASSERT_TRUE(weak.expired());
    trace.clear();
    await(confirmation.action());
    EXPECT_TRUE(trace.commands().isEmpty());
    EXPECT_TRUE(remoteHas(repo, QStringLiteral("refs/heads/unmerged")));
}

TEST_F(BranchOperationsTest, RemoteBranchesSplitAtTheLongestRemoteName) {
    // "my" and "my/fork" are both remotes; my/fork/x is branch x of my/fork, not fork/x of my.
    TempRepo my{TempRepo::Kind::Bare}, fork{TempRepo::Kind::Bare};
    addRemote(QStringLiteral("my"), my);
    addRemote(QStringLiteral("my/fork"), fork);
    // Creates the branch that a split at the first slash would hit by mistake: fork/x on my. It
    // has to survive the delete further down.
    repo.git(
        {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("my"), QStringLiteral("main:fork/x")});
    repo.git(
        {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("my/fork"), QStringLiteral("main:x")});
    // Only my/fork is fetched: both remotes would map their branch to refs/remotes/my/fork/x.
    repo.git({QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("my/fork")});
    repo.git({QStringLiteral("branch"), QStringLiteral("x"), QStringLiteral("main")});
    loadAll(*model);

    // The existing local branch of the same name is the one checked out.
    await(model->checkout(row(*model, QStringLiteral("refs/remotes/my/fork/x"))));
    // Shows that checkout splits the name the same way. A branch part of fork/x would not find the
    // local x and would ask for a tracking branch instead.
    EXPECT_TRUE(ran({QStringLiteral("switch"), QStringLiteral("--end-of-options"), QStringLiteral("x")}));

    await(model->deleteRemoteBranch(row(*model, QStringLiteral("refs/remotes/my/fork/x"))));
    // The remote is an argument of its own, and the branch is spelled refs/heads/x, so a tag
    // called x on that remote cannot match.
    EXPECT_TRUE(ran({QStringLiteral("push"), QStringLiteral("--delete"), QStringLiteral("--end-of-options"),
                     QStringLiteral("my/fork"), QStringLiteral("refs/heads/x")}));
    EXPECT_FALSE(remoteHas(fork, QStringLiteral("refs/heads/x")));
    EXPECT_TRUE(remoteHas(my, QStringLiteral("refs/heads/fork/x")));

    // The branch part may contain slashes itself: origin/feature/x splits into origin and
    // feature/x.
    await(model->deleteRemoteBranch(row(*model, QStringLiteral("refs/remotes/origin/feature/x"))));
    EXPECT_TRUE(ran({QStringLiteral("push"), QStringLiteral("--delete"), QStringLiteral("--end-of-options"),
                     QStringLiteral("origin"), QStringLiteral("refs/heads/feature/x")}));
    EXPECT_FALSE(remoteHas(origin, QStringLiteral("refs/heads/feature/x")));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    // The first entry belongs to the checkout above and is skipped.
    EXPECT_EQ(activities.mid(1), QStringList(2, QStringLiteral("Deleting remote branch…")));

    // Without a branch part nothing happens at all.
    trace.clear();
    activities.clear();
    // Compared again at the end: a call that gives up early must not move this time.
    const auto before = model->ignoreFileEventsUntil();
    SidebarRef bare;
    bare.ref = {QStringLiteral("refs/remotes/lonely"), QStringLiteral("lonely"), RefKind::RemoteBranch};
    await(model->deleteRemoteBranch(bare));
    EXPECT_TRUE(trace.commands().isEmpty());
    EXPECT_TRUE(activities.isEmpty());
    EXPECT_EQ(model->ignoreFileEventsUntil(), before);
}

TEST_F(BranchOperationsTest, MergeAndRebaseShowTheirProgressAndConflicts) {
    // Clash starts from main and adds its own x.txt. The one on feature/x has different content,
    // so merging the two must conflict.
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("clash")});
    repo.commitFile(QStringLiteral("x.txt"), "clash\n", QStringLiteral("clash"));
    loadAll(*model);

    // Main on origin is already part of clash, so this rebase succeeds without moving anything.
    await(model->rebase(row(*model, QStringLiteral("refs/remotes/origin/main")).ref));
    EXPECT_TRUE(ran({QStringLiteral("rebase"), QStringLiteral("--end-of-options"),
                     QStringLiteral("refs/remotes/origin/main")}));
    EXPECT_FALSE(model->operationError());

    await(model->merge(row(*model, QStringLiteral("refs/remotes/origin/feature/x")).ref));
    // The message git prepares is the one it writes for the short name.
    const QString title = QStringLiteral("Merge remote-tracking branch 'origin/feature/x' into clash");
    // The title ends in "into clash" here, whereas the merges into main in other tests have no
    // such ending.
    EXPECT_TRUE(ran({QStringLiteral("merge"), QStringLiteral("--no-edit"), QStringLiteral("-m"), title,
                     QStringLiteral("--end-of-options"), QStringLiteral("refs/remotes/origin/feature/x")}));
    QFile mergeMessage(repo.path() + QStringLiteral("/.git/MERGE_MSG"));
    ASSERT_TRUE(mergeMessage.open(QIODevice::ReadOnly));
    // Git may add further lines below the title after a conflict, so only the first one is
    // compared.
    EXPECT_EQ(QString::fromUtf8(mergeMessage.readLine()).trimmed(), title);
    // A conflict counts as an error and also leaves the repository in the merging state. The
    // reload has to happen despite the failure, or the model would not show that state.
    EXPECT_TRUE(model->operationError());
    EXPECT_EQ(model->operationState(), RepositoryOperationState::Merging);
    EXPECT_TRUE(reloadedEverything());
    EXPECT_EQ(activities,
              (QStringList{QStringLiteral("Rebasing…"), QStringLiteral("Merging origin/feature/x…")}));
}

TEST_F(BranchOperationsTest, ABranchAndATagOfTheSameNameAreNeverConfused) {
    // The tag release is main's tip; the branch release has a commit of its own.
    const QString tagged = repo.commitFile(QStringLiteral("t.txt"), "t\n", QStringLiteral("tagged"));
    repo.git({QStringLiteral("tag"), QStringLiteral("release")});
    // Starting from the first commit makes the two sides diverge: neither the tagged commit nor
    // the branch's commit contains the other, so each result shows which of them Git was given.
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("release"),
              base});
    const QString onBranch = repo.commitFile(QStringLiteral("r.txt"), "r\n", QStringLiteral("on release"));
    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    loadAll(*model);
    const SidebarRef branch = row(*model, QStringLiteral("refs/heads/release"));
    const SidebarRef tag = row(*model, QStringLiteral("refs/tags/release"));
    // merge-base --is-ancestor answers through its exit code: 0 means the commit is reachable from
    // HEAD.
    const auto isAncestor = [&](const QString& commit) {
        return repo.gitStatus({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), commit,
                               QStringLiteral("HEAD")}) == 0;
    };
    // Puts main back on the tagged commit, also from a detached HEAD, so that each operation
    // starts from the same place.
    const auto backToTagged = [&] {
        repo.git(
            {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("main")});
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), tagged});
    };

    // Merge writes git's own message for the branch.
    await(model->merge(branch.ref));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    // %P lists the parents in order: main's old tip, then the merged commit. Had the name resolved
    // to the tag, main would have been up to date already and there would be no merge commit at
    // all.
    EXPECT_EQ(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%P%n%s")}),
              tagged + QStringLiteral(" ") + onBranch + QStringLiteral("\nMerge branch 'release'\n"));
    backToTagged();

    await(model->rebase(branch.ref));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    // Main's own commit now sits on top of the branch's. A rebase onto the tag would have changed
    // nothing, and this check would fail.
    EXPECT_TRUE(isAncestor(onBranch));
    backToTagged();

    // The tag row detaches at the tag.
    await(model->checkout(tag));
    EXPECT_EQ(repo.head(), tagged);
    EXPECT_TRUE(currentBranchName().isEmpty());
    backToTagged();

    // Given the short name release, Git would prefer the tag as the start point, hence the full
    // ref name.
    await(model->createBranch(QStringLiteral("from-release"), branch.ref.fullName, false));
    EXPECT_EQ(repo.git({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/from-release")}).trimmed(),
              onBranch);

    // Pushing the branch and deleting it on the remote leave the tag of that name alone.
    repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"),
              QStringLiteral("refs/tags/release")});
    await(model->checkout(branch));
    // The branch has no upstream yet; the push has to set origin/release, which is checked below.
    await(model->push(false));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_EQ(origin.git({QStringLiteral("rev-parse"), QStringLiteral("refs/heads/release")}).trimmed(),
              onBranch);
    ASSERT_TRUE(model->currentBranch());
    EXPECT_EQ(model->currentBranch()->upstream, QStringLiteral("origin/release"));
    // The row can be found only because the model has picked up the new remote-tracking ref after
    // the push. Both a branch and a tag named release exist on origin now, so the delete must say
    // which one it means.
    await(model->deleteRemoteBranch(row(*model, QStringLiteral("refs/remotes/origin/release"))));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_FALSE(remoteHas(origin, QStringLiteral("refs/heads/release")));
    EXPECT_TRUE(remoteHas(origin, QStringLiteral("refs/tags/release")));

    // Only the first three texts are compared; the later operations add more.
    EXPECT_EQ(activities.mid(0, 3),
              (QStringList{QStringLiteral("Merging release…"), QStringLiteral("Rebasing…"),
                           QStringLiteral("Checking out release…")}));
}

TEST_F(BranchOperationsTest, TagsAreAnnotatedOnlyWithAMessage) {
    loadAll(*model);
    // The message is nothing but whitespace and counts as none, so -a and -F are left out.
    await(model->createTag(QStringLiteral("light"), base, QStringLiteral("  \n \n")));
    EXPECT_TRUE(
        ran({QStringLiteral("tag"), QStringLiteral("--end-of-options"), QStringLiteral("light"), base}));
    // A lightweight tag points straight at the commit; for an annotated one cat-file would print
    // tag.
    EXPECT_EQ(repo.git({QStringLiteral("cat-file"), QStringLiteral("-t"), QStringLiteral("light")}).trimmed(),
              QStringLiteral("commit"));

    await(model->createTag(QStringLiteral("rel"), base, QStringLiteral("  Grüße, release ✓\n")));
    // -F - makes Git read the message from standard input, so the text is not among the arguments.
    EXPECT_TRUE(ran({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("-F"), QStringLiteral("-"),
                     QStringLiteral("--end-of-options"), QStringLiteral("rel"), base}));
    // The leading spaces are gone. Of the two line breaks at the end, one closes the stored
    // message and the other is added by for-each-ref after each entry.
    EXPECT_EQ(repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(contents)"),
                        QStringLiteral("refs/tags/rel")}),
              QStringLiteral("Grüße, release ✓\n\n"));

    await(model->deleteTag(QStringLiteral("light")));
    EXPECT_TRUE(ran({QStringLiteral("tag"), QStringLiteral("-d"), QStringLiteral("--end-of-options"),
                     QStringLiteral("light")}));
    EXPECT_FALSE(model->operationError());
    EXPECT_EQ(activities, (QStringList{QStringLiteral("Creating tag…"), QStringLiteral("Creating tag…"),
                                       QStringLiteral("Deleting tag…")}));

    // A tag that exists already is Git's error.
    await(model->createTag(QStringLiteral("rel"), base, QString()));
    EXPECT_TRUE(model->operationError());
}

TEST_F(BranchOperationsTest, PushTagGoesToThePreferredRemote) {
    TempRepo upstream{TempRepo::Kind::Bare};
    addRemote(QStringLiteral("upstream"), upstream);
    loadAll(*model);
    ASSERT_EQ(model->remotes(), (QStringList{QStringLiteral("origin"), QStringLiteral("upstream")}));
    // Put origin second, as `git remote` may list it.
    model->setRemotes({QStringLiteral("upstream"), QStringLiteral("origin")});

    // Origin is chosen even though it is second in the list, so the preference goes by name and
    // not by position.
    await(model->pushTag(QStringLiteral("v1")));
    EXPECT_TRUE(ran({QStringLiteral("push"), QStringLiteral("--end-of-options"), QStringLiteral("origin"),
                     QStringLiteral("refs/tags/v1")}));
    EXPECT_TRUE(remoteHas(origin, QStringLiteral("refs/tags/v1")));
    EXPECT_FALSE(remoteHas(upstream, QStringLiteral("refs/tags/v1")));
    EXPECT_FALSE(model->operationError());

    // Empties only the model's list; the repository still has both remotes. The decision therefore
    // rests on what the model holds.
    model->setRemotes({});
    trace.clear();
    activities.clear();
    await(model->pushTag(QStringLiteral("v1")));
    EXPECT_EQ(model->operationError(), QStringLiteral("This repository has no remotes to push to."));
    // The activity text is announced and the reload takes place even though no push is started.
    EXPECT_TRUE(commandsNamed(QStringLiteral("push")).isEmpty());
    EXPECT_TRUE(reloadedEverything());
    EXPECT_EQ(activities, QStringList{QStringLiteral("Pushing tag…")});
}

} // namespace
