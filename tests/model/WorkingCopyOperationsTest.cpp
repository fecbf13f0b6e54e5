/*
 * Runs the model's stage, unstage, discard, commit and amend operations against real temporary
 * repositories. Each test prepares files and index with plain git, awaits a model operation, then
 * compares the git command lines it ran, the resulting status or file contents, and the model's
 * own error, activity and commit text. The recorded commands pile up within a test, so
 * trace.clear() separates its phases, while the list of activities is compared as a whole at the
 * end. CommitTest adds helpers for staging a change and reading back the last commit.
 */
#include "OperationFixture.h"

#include <QFile>

namespace {

// Builds a list entry by hand, so operations can be given paths the model has never listed, even
// ones git does not know. The original path is set only for renames.
WorkingCopyItem item(const QString& path, WorkingCopyItem::Area area,
                     std::optional<QString> originalPath = std::nullopt) {
    WorkingCopyItem result;
    result.path = path;
    result.originalPath = std::move(originalPath);
    result.area = area;
    return result;
}

constexpr auto Staged = WorkingCopyItem::Area::Staged;
constexpr auto Unstaged = WorkingCopyItem::Area::Unstaged;
constexpr auto Untracked = WorkingCopyItem::Area::Untracked;

// A file that cannot be opened gives a marker instead of empty bytes, so a lost file is not
// mistaken for an empty one.
QByteArray read(const TempRepo& repo, const QString& path) {
    QFile file(repo.filePath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class WorkingCopyOperationsTest : public OperationFixture {
protected:
    // The first commit gives the repository a HEAD, which unstaging and amending rely on. The
    // model is not loaded here, so its working copy revision is still 0 when a test starts.
    void SetUp() override {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        model = makeModel();
    }

    // Porcelain status lines, e.g. "A  ?1", "?? u1".
    QStringList status(const TempRepo& in) const {
        // With all untracked files requested, files in new folders are listed singly instead of as
        // one folder. Skipping empty parts drops the piece after the last newline, so a clean
        // repository gives an empty list.
        return in
            .git({QStringLiteral("status"), QStringLiteral("--porcelain"),
                  QStringLiteral("--untracked-files=all")})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Sees only what ran since the last trace.clear(), so a check that something did not run needs
    // a clear before it.
    bool ranCommand(const QString& name) const { return !commandsNamed(name).isEmpty(); }

    // A member of the derived fixture, so it is released before the repository in the base is
    // destroyed.
    std::shared_ptr<RepositoryModel> model;
};

TEST_F(WorkingCopyOperationsTest, StageAndUnstageTakeEachPathOnceAndLiterally) {
    // "?1" would match "u1" as a pattern; "--force.txt" would be an option before "--".
    repo.write(QStringLiteral("?1"), "q\n");
    repo.write(QStringLiteral("u1"), "u\n");
    repo.write(QStringLiteral("--force.txt"), "f\n");
    await(model->stage({item(QStringLiteral("?1"), Untracked), item(QStringLiteral("?1"), Untracked),
                        item(QStringLiteral("--force.txt"), Untracked)}));
    // "?1" was handed in twice but appears once, and the paths keep the order in which they first
    // came.
    EXPECT_TRUE(ran({QStringLiteral("--literal-pathspecs"), QStringLiteral("add"), QStringLiteral("-A"),
                     QStringLiteral("--"), QStringLiteral("?1"), QStringLiteral("--force.txt")}));
    // "u1" is still untracked, which shows that "?1" was taken as a name and not as a pattern.
    EXPECT_EQ(status(repo), (QStringList{QStringLiteral("A  --force.txt"), QStringLiteral("A  ?1"),
                                         QStringLiteral("?? u1")}));
    EXPECT_FALSE(model->operationError());
    EXPECT_FALSE(model->activity());

    repo.git({QStringLiteral("add"), QStringLiteral("u1")});
    repo.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    trace.clear();
    // A rename gives its new path, then its old one.
    await(model->unstage({item(QStringLiteral("b.txt"), Staged, QStringLiteral("a.txt")),
                          item(QStringLiteral("?1"), Staged)}));
    EXPECT_TRUE(
        ran({QStringLiteral("--literal-pathspecs"), QStringLiteral("restore"), QStringLiteral("--staged"),
             QStringLiteral("--"), QStringLiteral("b.txt"), QStringLiteral("a.txt"), QStringLiteral("?1")}));
    EXPECT_EQ(status(repo),
              (QStringList{QStringLiteral("A  --force.txt"), QStringLiteral(" D a.txt"),
                           QStringLiteral("A  u1"), QStringLiteral("?? ?1"), QStringLiteral("?? b.txt")}));
    EXPECT_TRUE(commandsNamed(QStringLiteral("for-each-ref")).isEmpty()); // the working copy only is reloaded
    EXPECT_FALSE(commandsNamed(QStringLiteral("status")).isEmpty());
    // Staging and unstaging announce no activity, unlike committing.
    EXPECT_TRUE(activities.isEmpty());
}

// An empty list returns before an operation begins: no git, no reload, and the quiet period for
// file events is not extended. A discard that finds nothing to do behaves differently, as the next
// test shows.
TEST_F(WorkingCopyOperationsTest, EmptyPathListsDoNothing) {
    const auto before = model->ignoreFileEventsUntil();
    trace.clear();
    await(model->stage({}));
    await(model->unstage({}));
    EXPECT_TRUE(trace.commands().isEmpty());
    EXPECT_EQ(model->workingCopyRevision(), 0);
    EXPECT_EQ(model->ignoreFileEventsUntil(), before);
}

TEST_F(WorkingCopyOperationsTest, DiscardRestoresThenCleansLiterally) {
    repo.commitFile(QStringLiteral("--force.txt"), "original\n", QStringLiteral("odd name"));
    repo.write(QStringLiteral("--force.txt"), "changed\n");
    repo.write(QStringLiteral("?1"), "q\n");
    repo.write(QStringLiteral("u1"), "u\n");
    repo.write(QStringLiteral("a.txt"), "staged change\n");
    repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    trace.clear();

    // One item of each area: the staged one is skipped, the untracked one goes to clean and the
    // unstaged one to restore.
    await(model->discard({item(QStringLiteral("a.txt"), Staged), item(QStringLiteral("?1"), Untracked),
                          item(QStringLiteral("--force.txt"), Unstaged)}));
    const QList<QStringList> commands = trace.commands();
    // indexOf compares whole argument lists and gives -1 when none matches, so the two checks
    // below prove that both commands ran, exactly as written, and in this order.
    const qsizetype restore =
        commands.indexOf(QStringList{QStringLiteral("--literal-pathspecs"), QStringLiteral("restore"),
                                     QStringLiteral("--"), QStringLiteral("--force.txt")});
    const qsizetype clean = commands.indexOf(
        QStringList{QStringLiteral("--literal-pathspecs"), QStringLiteral("clean"), QStringLiteral("-f"),
                    QStringLiteral("-q"), QStringLiteral("--"), QStringLiteral("?1")});
    EXPECT_GE(restore, 0);
    EXPECT_GT(clean, restore);
    EXPECT_FALSE(model->operationError());
    EXPECT_EQ(read(repo, QStringLiteral("--force.txt")), "original\n");
    EXPECT_FALSE(QFile::exists(repo.filePath(QStringLiteral("?1"))));
    // As a pattern, "?1" would have matched this file too, and clean would have deleted it.
    EXPECT_TRUE(QFile::exists(repo.filePath(QStringLiteral("u1"))));
    EXPECT_EQ(read(repo, QStringLiteral("a.txt")), "staged change\n"); // staged items are left alone

    // A failing restore leaves the untracked files in place.
    trace.clear();
    // Git does not know the first path, so restore fails and clean is never reached. Restoring
    // first matters because files removed by clean cannot be brought back by git.
    await(model->discard(
        {item(QStringLiteral("not-tracked.txt"), Unstaged), item(QStringLiteral("u1"), Untracked)}));
    EXPECT_TRUE(model->operationError());
    EXPECT_FALSE(ranCommand(QStringLiteral("clean")));
    EXPECT_TRUE(QFile::exists(repo.filePath(QStringLiteral("u1"))));

    // Nothing to discard still reloads the working copy and opens the quiet period.
    trace.clear();
    const qint64 revision = model->workingCopyRevision();
    const auto before = model->ignoreFileEventsUntil();
    await(model->discard({item(QStringLiteral("a.txt"), Staged)}));
    EXPECT_FALSE(ranCommand(QStringLiteral("restore")));
    EXPECT_FALSE(ranCommand(QStringLiteral("clean")));
    // One operation makes one reload, even though the only item was staged and neither command had
    // a path to work on.
    EXPECT_EQ(model->workingCopyRevision(), revision + 1);
    EXPECT_GT(model->ignoreFileEventsUntil(), before);
    EXPECT_EQ(model->runningOperations(), 0);
    EXPECT_TRUE(activities.isEmpty());
}

TEST_F(WorkingCopyOperationsTest, DiscardSaysWhenAnUntrackedRepositoryIsLeftInPlace) {
    // git clean -f skips a nested repository and still succeeds; the user must hear of it.
    repo.write(QStringLiteral("sub/work.txt"), "precious\n");
    const QString nested = repo.filePath(QStringLiteral("sub"));
    runGit(nested, {QStringLiteral("init"), QStringLiteral("-q")});
    runGit(nested, {QStringLiteral("add"), QStringLiteral("work.txt")});
    runGit(nested,
           {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("nested")});
    // A plain file goes into the same discard, to show that the skipped repository does not keep
    // the rest from being cleaned.
    repo.write(QStringLiteral("loose.txt"), "l\n");

    // The folder is given with its trailing slash, the form in which status reports it.
    await(model->discard(
        {item(QStringLiteral("sub/"), Untracked), item(QStringLiteral("loose.txt"), Untracked)}));
    ASSERT_TRUE(model->operationError());
    EXPECT_TRUE(model->operationError()->contains(QStringLiteral("“sub/”")))
        << model->operationError()->toStdString();
    // The message names only what was left behind, not what was removed.
    EXPECT_FALSE(model->operationError()->contains(QStringLiteral("loose.txt")));
    EXPECT_EQ(read(repo, QStringLiteral("sub/work.txt")), "precious\n"); // never deleted
    EXPECT_FALSE(QFile::exists(repo.filePath(QStringLiteral("loose.txt"))));
    EXPECT_EQ(status(repo), QStringList{QStringLiteral("?? sub/")});
}

// Without a commit there is no HEAD to restore the index from, so unstaging falls back to "rm
// --cached", which leaves the file on disk. Once a HEAD exists, a failure must be reported and not
// followed by the fallback.
TEST_F(WorkingCopyOperationsTest, UnstageFallsBackToRemovalOnlyBeforeTheFirstCommit) {
    TempRepo unborn;
    auto fresh = makeModel(std::nullopt, &unborn);
    unborn.write(QStringLiteral("f.txt"), "f\n");
    unborn.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    await(fresh->unstage({item(QStringLiteral("f.txt"), Staged)}));
    // Commands of the second model are recorded by the same fixture, so the usual helpers work for
    // it.
    EXPECT_TRUE(
        ran({QStringLiteral("--literal-pathspecs"), QStringLiteral("rm"), QStringLiteral("--cached"),
             QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("--"), QStringLiteral("f.txt")}));
    // The failed first attempt is not reported when the fallback succeeds.
    EXPECT_FALSE(fresh->operationError());
    EXPECT_EQ(status(unborn), QStringList{QStringLiteral("?? f.txt")});
    // Staged once more, so that unstageAll has something to take out and its own fallback is
    // tested too.
    unborn.git({QStringLiteral("add"), QStringLiteral("f.txt")});
    await(fresh->unstageAll());
    EXPECT_FALSE(fresh->operationError());
    EXPECT_EQ(status(unborn), QStringList{QStringLiteral("?? f.txt")});

    // With a HEAD the removal would stage the deletion of a.txt: the first failure stands.
    repo.write(QStringLiteral("a.txt"), "changed\n");
    repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    trace.clear();
    // One unknown path makes the whole restore fail, so a.txt stays staged as well; the status
    // below still shows "M  a.txt".
    await(model->unstage({item(QStringLiteral("a.txt"), Staged), item(QStringLiteral("nope.txt"), Staged)}));
    ASSERT_TRUE(model->operationError());
    EXPECT_TRUE(model->operationError()->contains(QStringLiteral("nope.txt")))
        << model->operationError()->toStdString();
    EXPECT_FALSE(ranCommand(QStringLiteral("rm")));
    EXPECT_EQ(status(repo), QStringList{QStringLiteral("M  a.txt")});

    // Clears the earlier error, so the next check can only be met by a new one.
    model->setOperationError(std::nullopt);
    // Git refuses to write the index while this file exists, whatever it contains. That makes the
    // reset fail although there is a HEAD.
    repo.write(QStringLiteral(".git/index.lock"), "");
    trace.clear();
    await(model->unstageAll());
    ASSERT_TRUE(model->operationError());
    EXPECT_TRUE(model->operationError()->contains(QStringLiteral("index.lock")));
    EXPECT_FALSE(ranCommand(QStringLiteral("rm")));
    // The lock has to go before the next steps, which write the index again.
    repo.remove(QStringLiteral(".git/index.lock"));
    EXPECT_EQ(status(repo), QStringList{QStringLiteral("M  a.txt")});

    await(model->unstageAll());
    EXPECT_TRUE(ran({QStringLiteral("reset"), QStringLiteral("-q")}));
    // The change moved from the first status column (index) to the second (working tree): the edit
    // itself is kept.
    EXPECT_EQ(status(repo), QStringList{QStringLiteral(" M a.txt")});
    await(model->stageAll());
    EXPECT_TRUE(ran({QStringLiteral("add"), QStringLiteral("-A")}));
    EXPECT_EQ(status(repo), QStringList{QStringLiteral("M  a.txt")});
}

TEST_F(WorkingCopyOperationsTest, CanCommitNeedsASubjectSomethingToCommitAndNoProgress) {
    // Each row is one combination of inputs. A blank subject or a running activity rules a commit
    // out. With nothing staged, amending or a merge in progress still allows one, while a rebase
    // does not.
    const struct {
        QString subject;
        int staged;
        bool amending;
        RepositoryOperationState state;
        std::optional<QString> activity;
        bool expected;
    } cases[] = {
        {QStringLiteral(" \n "), 1, false, RepositoryOperationState::None, std::nullopt, false},
        {QStringLiteral("Fix"), 1, false, RepositoryOperationState::None, std::nullopt, true},
        {QStringLiteral("Fix"), 0, false, RepositoryOperationState::None, std::nullopt, false},
        {QStringLiteral("Fix"), 0, true, RepositoryOperationState::None, std::nullopt, true},
        {QStringLiteral("Fix"), 0, false, RepositoryOperationState::Merging, std::nullopt, true},
        {QStringLiteral("Fix"), 0, false, RepositoryOperationState::Rebasing, std::nullopt, false},
        {QStringLiteral("Fix"), 1, false, RepositoryOperationState::None, QStringLiteral("Fetching…"), false},
    };
    for (const auto& c : cases) {
        // An unstaged file is in every list, so a row with 0 staged still has a working copy that
        // is not empty; only staged items may count.
        QList<WorkingCopyItem> items{item(QStringLiteral("u.txt"), Unstaged)};
        for (int i = 0; i < c.staged; ++i)
            items.append(item(QStringLiteral("s%1.txt").arg(i), Staged));
        // All five inputs are set anew in each round, so nothing carries over from the row before.
        model->setWorkingCopy(items);
        model->setCommitSubject(c.subject);
        model->setIsAmending(c.amending);
        model->setOperationState(c.state);
        model->setActivity(c.activity);
        EXPECT_EQ(model->canCommit(), c.expected) << c.subject.toStdString() << " staged " << c.staged;
    }
}

class CommitTest : public WorkingCopyOperationsTest {
protected:
    // The %B format prints the raw message and git log ends it with one more newline. A message
    // stored as "Add" therefore reads back as "Add\n\n".
    QString lastMessage() const {
        return repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")});
    }
    // Counts the commits reachable from HEAD, so it needs at least one commit.
    int commitCount() const {
        return repo.git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")})
            .trimmed()
            .toInt();
    }
    // The contents must differ from the last commit, or nothing would be staged. The reload tells
    // the model about the staged file, without which it would see nothing to commit, and clearing
    // the trace leaves only later commands to check.
    void stageChange(const QByteArray& contents) {
        repo.write(QStringLiteral("a.txt"), contents);
        repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        await(model->reloadAll());
        trace.clear();
    }
};

TEST_F(CommitTest, TheTrimmedMessageGoesInOnStandardInput) {
    stageChange("one\n");
    // The subject loses its outer spaces and the body is only line breaks, so the message is the
    // subject alone. The accented letters and the tick show that the text survives its way through
    // standard input.
    model->setCommitSubject(QStringLiteral("  Grüße ✓  "));
    model->setCommitBody(QStringLiteral("\n\n"));
    await(model->commit(false));
    EXPECT_TRUE(ran({QStringLiteral("commit"), QStringLiteral("-F"), QStringLiteral("-")}));
    EXPECT_EQ(lastMessage(), QStringLiteral("Grüße ✓\n\n"));
    EXPECT_TRUE(model->commitSubject().isEmpty());
    EXPECT_TRUE(model->commitBody().isEmpty());

    stageChange("two\n");
    model->setCommitSubject(QStringLiteral("Add"));
    model->setCommitBody(QStringLiteral("  word \n"));
    await(model->commit(false));
    // The body is trimmed to "word" and set off by one blank line; the last newline comes from git
    // log.
    EXPECT_EQ(lastMessage(), QStringLiteral("Add\n\nword\n\n"));

    // Amending needs nothing staged and keeps the number of commits.
    const int count = commitCount();
    model->setIsAmending(true);
    model->setCommitSubject(QStringLiteral("Amended"));
    await(model->commit(false));
    EXPECT_TRUE(ran(
        {QStringLiteral("commit"), QStringLiteral("-F"), QStringLiteral("-"), QStringLiteral("--amend")}));
    EXPECT_EQ(commitCount(), count);
    EXPECT_EQ(lastMessage(), QStringLiteral("Amended\n\n"));
    // Amending switches itself off after success, so the next commit is a new one.
    EXPECT_FALSE(model->isAmending());
    EXPECT_FALSE(model->operationError());
    EXPECT_EQ(activities, (QStringList{QStringLiteral("Committing…"), QStringLiteral("Committing…"),
                                       QStringLiteral("Amending commit…")}));

    // Nothing to commit: no effect at all.
    model->setCommitSubject(QStringLiteral("Nothing"));
    // A subject is set, but nothing is staged and amending is off again, so commit returns before
    // running git and leaves the text alone.
    trace.clear();
    await(model->commit(false));
    EXPECT_TRUE(trace.commands().isEmpty());
    EXPECT_EQ(model->commitSubject(), QStringLiteral("Nothing"));
}

TEST_F(CommitTest, AFailedCommitKeepsTheComposer) {
    repo.write(QStringLiteral(".git/hooks/pre-commit"), "#!/bin/sh\necho 'hook says no' >&2\nexit 1\n");
    // On Unix, git skips a hook that is not executable, and the commit would then succeed.
    QFile(repo.filePath(QStringLiteral(".git/hooks/pre-commit")))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    stageChange("one\n");
    model->setCommitSubject(QStringLiteral("Blocked"));
    model->setCommitBody(QStringLiteral("details"));
    // A push is asked for as well, to show that it is not tried after a failed commit.
    await(model->commit(true));
    EXPECT_EQ(model->operationError(), QStringLiteral("hook says no"));
    EXPECT_EQ(model->commitSubject(), QStringLiteral("Blocked"));
    EXPECT_EQ(model->commitBody(), QStringLiteral("details"));
    EXPECT_TRUE(commandsNamed(QStringLiteral("push")).isEmpty());
    EXPECT_EQ(activities, QStringList{QStringLiteral("Committing and pushing…")});
}

TEST_F(CommitTest, TextTypedWhileTheCommitRunsIsKept) {
    // The commit's git run is still going when the task returns; the edits land meanwhile.
    stageChange("one\n");
    model->setCommitSubject(QStringLiteral("First"));
    model->setCommitBody(QStringLiteral("first body"));
    // The task starts running at the call and hands back control when it first has to wait. By
    // then it has taken its message, so the edit below comes too late for this commit.
    QCoro::Task<> running = model->commit(false);
    model->setCommitSubject(QStringLiteral("Second"));
    await(std::move(running));
    EXPECT_EQ(lastMessage(), QStringLiteral("First\n\nfirst body\n\n"));
    EXPECT_EQ(model->commitSubject(), QStringLiteral("Second"));
    // Each field is judged on its own: the body was not touched while git ran and is cleared,
    // while the edited subject stays.
    EXPECT_TRUE(model->commitBody().isEmpty());

    // The subject "Second" is still in its field from the first half and serves for this commit.
    stageChange("two\n");
    model->setCommitBody(QStringLiteral("second body"));
    QCoro::Task<> again = model->commit(false);
    model->setCommitBody(QStringLiteral("second body, and more"));
    await(std::move(again));
    EXPECT_EQ(lastMessage(), QStringLiteral("Second\n\nsecond body\n\n"));
    EXPECT_TRUE(model->commitSubject().isEmpty());
    // The edited text is kept whole, although it begins with the part that was just committed.
    EXPECT_EQ(model->commitBody(), QStringLiteral("second body, and more"));
}

// Commit and push are two steps with one report: when the push fails, the commit stands, the
// fields are cleared as after any success, and the error says which half went wrong.
TEST_F(CommitTest, CommitAndPushReportsAFailedPushButKeepsTheCommit) {
    stageChange("one\n");
    const int count = commitCount();
    model->setCommitSubject(QStringLiteral("Pushed nowhere"));
    await(model->commit(true));
    EXPECT_EQ(
        model->operationError(),
        QStringLiteral(
            "The commit was created, but pushing it failed.\n\nThis repository has no remotes to push to."));
    EXPECT_EQ(commitCount(), count + 1);
    EXPECT_TRUE(model->commitSubject().isEmpty());

    // With a remote the branch is pushed and its upstream set.
    TempRepo origin{TempRepo::Kind::Bare};
    repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), origin.path()});
    // Lets the model learn of the new remote before it is asked to push.
    await(model->reloadAll());
    model->setOperationError(std::nullopt);
    // Amending needs nothing staged. The earlier commit was never pushed and the remote is empty,
    // so an ordinary push is enough.
    model->setIsAmending(true);
    model->setCommitSubject(QStringLiteral("Pushed"));
    await(model->commit(true));
    // The streamed text is evaluated only when the check fails, that is, when there is an error to
    // read.
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_EQ(origin.git({QStringLiteral("rev-parse"), QStringLiteral("main")}).trimmed(), repo.head());
    EXPECT_EQ(activities, (QStringList{QStringLiteral("Committing and pushing…"),
                                       QStringLiteral("Amending and pushing…")}));
    EXPECT_FALSE(model->isAmending());
}

TEST_F(CommitTest, AmendMessageSplitsTheLastMessage) {
    // Verbatim cleanup keeps the two spaces after the title, which git would otherwise strip. They
    // show that the subject is taken over unchanged, while the body loses its final newline.
    repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
              QStringLiteral("--cleanup=verbatim"), QStringLiteral("-m"),
              QStringLiteral("Title  \n\nBody line\n")});
    model->setIsAmending(true);
    await(model->loadAmendMessage());
    EXPECT_EQ(model->commitSubject(), QStringLiteral("Title  "));
    EXPECT_EQ(model->commitBody(), QStringLiteral("Body line"));

    repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
              QStringLiteral("-m"), QStringLiteral("One line")});
    await(model->loadAmendMessage());
    EXPECT_EQ(model->commitSubject(), QStringLiteral("One line"));
    // The body from the previous load is replaced, not left standing beside the new subject.
    EXPECT_TRUE(model->commitBody().isEmpty());

    // Before the first commit nothing changes.
    TempRepo unborn;
    auto fresh = makeModel(std::nullopt, &unborn);
    fresh->setCommitSubject(QStringLiteral("typed"));
    fresh->setIsAmending(true);
    await(fresh->loadAmendMessage());
    EXPECT_EQ(fresh->commitSubject(), QStringLiteral("typed"));
    // The load that finds no commit must still end its operation; a count that stayed up would
    // make the model look busy.
    EXPECT_EQ(fresh->runningOperations(), 0);
}

TEST_F(CommitTest, AmendMessageArrivingLateIsDropped) {
    repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
              QStringLiteral("-m"), QStringLiteral("Old message")});
    // Switched off before the message arrives: the fields stay empty for a new commit.
    model->setIsAmending(true);
    // The load is under way but not finished when the call returns, so the switch below takes
    // effect before the message arrives.
    QCoro::Task<> late = model->loadAmendMessage();
    model->setIsAmending(false);
    await(std::move(late));
    EXPECT_TRUE(model->commitSubject().isEmpty());

    // Off and on again: the older load gives way to the newer one, whichever ends first.
    model->setIsAmending(true);
    // Both loads are under way together. Awaiting them in this order does not fix the order in
    // which their git runs end.
    QCoro::Task<> first = model->loadAmendMessage();
    QCoro::Task<> second = model->loadAmendMessage();
    await(std::move(first));
    await(std::move(second));
    // Both read the same commit, so this shows that at least one result is kept: dropping the
    // older load must not drop the newer one too.
    EXPECT_EQ(model->commitSubject(), QStringLiteral("Old message"));
}

} // namespace

TEST_F(WorkingCopyOperationsTest, QuickSuccessiveStagesAllSucceed) {
    // Ticking file after file starts each stage before the last has ended; git lets one process
    // hold the index, so they must not race for its lock.
    std::vector<QCoro::Task<>> stages;
    for (int i = 0; i < 12; ++i) {
        const QString path = QStringLiteral("file%1.txt").arg(i);
        repo.write(path, QByteArray(4096, 'x'));
        // Not awaited here: the tasks are collected, so up to twelve stages are under way at the
        // same time.
        stages.push_back(model->stage({item(path, Untracked)}));
    }
    // Taken by reference because a task cannot be copied, only moved into await.
    for (QCoro::Task<>& stage : stages)
        await(std::move(stage));
    EXPECT_FALSE(model->operationError()) << model->operationError().value_or(QString()).toStdString();
    int staged = 0;
    for (const QString& line : status(repo))
        staged += line.startsWith(QStringLiteral("A  file"));
    // Every file must have reached the index. A stage that lost the race for the lock would leave
    // its file untracked and the count below 12.
    EXPECT_EQ(staged, 12);
    // Each of the overlapping operations has ended its own count, so the model is idle again.
    EXPECT_EQ(model->runningOperations(), 0);
}
