/*
 * Drives the model's history operations against real Git repositories and checks both sides of a
 * call: the git command that ran and the state the model shows afterwards. SetUp builds a small
 * history with a plain commit and a merge, and the tests branch off it to get clean runs or
 * conflicts on c.txt. Commands run through repo act like a terminal beside the program: the model
 * learns of them through a reload or at the next press. The trace and the activity list grow until
 * they are cleared, which decides what a later check covers.
 */
#include "OperationFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Fills just the hash and the parents, so a test can hand over a commit without taking it from a
// loaded history. A merge gets two parents, a plain commit one and the root none.
Commit commitRecord(const TempRepo& repo, const QString& rev) {
    Commit commit;
    commit.hash = repo.git({QStringLiteral("rev-parse"), rev}).trimmed();
    const QString parents =
        repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%P"), commit.hash})
            .trimmed();
    // For the root, %P prints an empty line. Without SkipEmptyParts the split would give one empty
    // parent, and the root would no longer count as parentless.
    commit.parents = parents.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return commit;
}

// The history forks at root: side adds b.txt, main adds c.txt, and the merge is made on main. That
// makes single the merge's first parent, so mainline 1 selects the change that came in from side,
// which is b.txt.
class HistoryOperationsTest : public OperationFixture {
protected:
    void SetUp() override {
        root = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("root"));
        repo.git(
            {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("side")});
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("side work"));
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        // Committed after side has branched off, so the two lines diverge; they touch different
        // files and merge without a conflict.
        single = repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("main work"));
        repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"),
                  QStringLiteral("--no-edit"), QStringLiteral("side")});
        mergeCommit = repo.head();
        model = makeModel();
    }

    // A branch "clash" from the root whose commit adds c.txt unlike main's; returns that commit.
    QString startClash() {
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"),
                  QStringLiteral("clash"), root});
        // The commit in single also adds c.txt, but with "c\n" instead of "other\n", so bringing
        // the two together stops on a conflict. The new branch stays checked out.
        return repo.commitFile(QStringLiteral("c.txt"), "other\n", QStringLiteral("clash"));
    }

    QString root, single, mergeCommit;
    std::shared_ptr<RepositoryModel> model;
};

TEST_F(HistoryOperationsTest, CherryPickAndRevertPassTheMainlineOnlyForMerges) {
    // Starts at root, where neither b.txt nor c.txt exists, so each pick shows up as one new file.
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("work"), root});
    loadAll(*model);

    await(model->cherryPick(commitRecord(repo, single)));
    EXPECT_TRUE(ran({QStringLiteral("cherry-pick"), single}));
    // Git refuses to pick a merge without knowing which parent to compare with. Against parent 1,
    // which is single, the merge adds b.txt.
    await(model->cherryPick(commitRecord(repo, mergeCommit)));
    EXPECT_TRUE(ran({QStringLiteral("cherry-pick"), QStringLiteral("-m"), QStringLiteral("1"), mergeCommit}));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_TRUE(QFile::exists(repo.filePath(QStringLiteral("b.txt"))));
    EXPECT_TRUE(QFile::exists(repo.filePath(QStringLiteral("c.txt"))));

    repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    // Drops the picks above, so the checks below read just the reverts.
    trace.clear();
    await(model->revert(commitRecord(repo, mergeCommit)));
    EXPECT_TRUE(ran({QStringLiteral("revert"), QStringLiteral("--no-edit"), QStringLiteral("-m"),
                     QStringLiteral("1"), mergeCommit}));
    await(model->revert(commitRecord(repo, single)));
    EXPECT_TRUE(ran({QStringLiteral("revert"), QStringLiteral("--no-edit"), single}));
    EXPECT_FALSE(model->operationError());
    EXPECT_FALSE(QFile::exists(repo.filePath(QStringLiteral("b.txt"))));

    // A root commit has no parent to name: no mainline either (Git refuses the empty pick).
    trace.clear();
    await(model->cherryPick(commitRecord(repo, root)));
    EXPECT_TRUE(ran({QStringLiteral("cherry-pick"), root}));
    // The branch already holds a.txt as root added it, so the pick changes nothing and git ends
    // with an error, which the model has to report.
    EXPECT_TRUE(model->operationError());

    // Clearing the trace leaves this list alone, so it covers the whole test: two picks, two
    // reverts and the failed pick, which announces itself like the others.
    EXPECT_EQ(activities, (QStringList{QStringLiteral("Cherry-picking…"), QStringLiteral("Cherry-picking…"),
                                       QStringLiteral("Reverting…"), QStringLiteral("Reverting…"),
                                       QStringLiteral("Cherry-picking…")}));
    // The last operation failed, so this also shows that a failure ends the activity and brings
    // the running count back to 0.
    EXPECT_FALSE(model->activity());
    EXPECT_EQ(model->runningOperations(), 0);
}

TEST_F(HistoryOperationsTest, ResetPassesTheModeAndCheckoutCommitDetaches) {
    const struct {
        ResetMode mode;
        QString flag;
    } cases[] = {{ResetMode::Soft, QStringLiteral("--soft")},
                 {ResetMode::Mixed, QStringLiteral("--mixed")},
                 {ResetMode::Hard, QStringLiteral("--hard")}};
    for (const auto& c : cases) {
        trace.clear();
        await(model->reset(single, c.mode));
        EXPECT_TRUE(ran({QStringLiteral("reset"), c.flag, single})) << c.flag.toStdString();
        EXPECT_EQ(repo.head(), single);
        EXPECT_TRUE(reloadedEverything());
        // A soft reset leaves b.txt in the index and a mixed one leaves it in the work tree. The
        // hard reset restores HEAD, index and files, so the next mode starts from the same place;
        // it goes through repo and adds no activity.
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), mergeCommit});
    }
    EXPECT_EQ(activities, QStringList(3, QStringLiteral("Resetting…")));

    // The loop's last step left HEAD on mergeCommit, so arriving at single proves that the switch
    // moved it.
    await(model->checkoutCommit(single));
    EXPECT_TRUE(ran({QStringLiteral("switch"), QStringLiteral("--detach"), single}));
    EXPECT_EQ(activities.last(), QStringLiteral("Checking out commit…"));
    EXPECT_EQ(repo.head(), single);
    EXPECT_FALSE(model->currentBranch());
}

TEST_F(HistoryOperationsTest, ContinueAndAbortFollowTheOperationInProgress) {
    // A cherry-pick that conflicts leaves the pick in progress; aborting ends it.
    startClash();
    loadAll(*model);
    await(model->cherryPick(commitRecord(repo, single)));
    ASSERT_TRUE(model->operationError());
    EXPECT_TRUE(model->operationError()->contains(QStringLiteral("conflict")))
        << model->operationError()->toStdString();
    // The test calls no reload here: the failed pick has to refresh the state itself, or the model
    // would have nothing to abort.
    EXPECT_EQ(model->operationState(), RepositoryOperationState::CherryPicking);
    await(model->abortOperation());
    EXPECT_TRUE(ran({QStringLiteral("cherry-pick"), QStringLiteral("--abort")}));
    EXPECT_EQ(model->operationState(), RepositoryOperationState::None);

    // A rebase that stops is continued once the conflict is resolved.
    EXPECT_NE(repo.gitStatus({QStringLiteral("rebase"), QStringLiteral("main")}), 0);
    // The rebase ran outside the model. Without this reload the model would still show None, and
    // continueOperation would do nothing.
    await(model->reloadAll());
    ASSERT_EQ(model->operationState(), RepositoryOperationState::Rebasing);
    // The text differs from main's "c\n", so the replayed commit still has a change to record once
    // the file is staged.
    repo.write(QStringLiteral("c.txt"), "resolved\n");
    repo.git({QStringLiteral("add"), QStringLiteral("c.txt")});
    trace.clear();
    await(model->continueOperation());
    EXPECT_TRUE(ran({QStringLiteral("rebase"), QStringLiteral("--continue")}));
    EXPECT_EQ(model->operationState(), RepositoryOperationState::None);
    // The list holds the pick, the abort and the continue; with three entries, mid(1) leaves the
    // last two.
    EXPECT_EQ(activities.mid(activities.size() - 2),
              (QStringList{QStringLiteral("Aborting…"), QStringLiteral("Continuing…")}));
}

TEST_F(HistoryOperationsTest, AnAmSessionIsContinuedAndAbortedAsAnAmSession) {
    // git am keeps its session in rebase-apply too: it reads as a rebase, and is ended as git am.
    const QString patch = repo.git({QStringLiteral("format-patch"), QStringLiteral("-1"),
                                    QStringLiteral("--stdout"), single});
    // The patch creates c.txt, which exists on this branch with other content, so git am cannot
    // apply it and stops.
    const QString clash = startClash();
    const auto startAm = [&] {
        // The patch file may vanish with this lambda: git am has by then split the mail into its
        // session folder, and abort and continue work from there.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("work.patch"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(patch.toUtf8());
        // Writes out what QFile still buffers before git opens the file by its path.
        out.close();
        EXPECT_NE(repo.gitStatus({QStringLiteral("am"), file}), 0);
        await(model->reloadAll());
        EXPECT_EQ(model->operationState(), RepositoryOperationState::Rebasing);
        trace.clear();
    };

    startAm();
    await(model->abortOperation());
    EXPECT_TRUE(ran({QStringLiteral("am"), QStringLiteral("--abort")}));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_EQ(model->operationState(), RepositoryOperationState::None);
    // The branch is back where it was, which also lets the second startAm begin from the same
    // state.
    EXPECT_EQ(repo.head(), clash);

    startAm();
    // Resolves with the patch's own content. Against "other\n" that is still a change, so the
    // continued session has something to commit.
    repo.write(QStringLiteral("c.txt"), "c\n");
    repo.git({QStringLiteral("add"), QStringLiteral("c.txt")});
    await(model->continueOperation());
    EXPECT_TRUE(ran({QStringLiteral("am"), QStringLiteral("--continue")}));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
    EXPECT_EQ(model->operationState(), RepositoryOperationState::None);
    // The message comes from the patch: git am removes the "[PATCH]" prefix that format-patch
    // adds, which leaves the original subject.
    EXPECT_EQ(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).trimmed(),
              QStringLiteral("main work"));
    EXPECT_EQ(activities.mid(activities.size() - 2),
              (QStringList{QStringLiteral("Aborting…"), QStringLiteral("Continuing…")}));
}

TEST_F(HistoryOperationsTest, ContinueAndAbortLeaveAnOperationTheModelDoesNotShow) {
    // The model shows a cherry-pick; in a terminal it is aborted and a revert stops instead.
    const QString added = startClash();
    // Changes c.txt once more, so reverting the commit before it conflicts: the file to remove is
    // no longer as that commit added it.
    repo.commitFile(QStringLiteral("c.txt"), "other again\n", QStringLiteral("clash again"));
    loadAll(*model);
    await(model->cherryPick(commitRecord(repo, single)));
    ASSERT_EQ(model->operationState(), RepositoryOperationState::CherryPicking);
    // From here on the model is out of date and still shows the pick.
    repo.git({QStringLiteral("cherry-pick"), QStringLiteral("--abort")});
    EXPECT_NE(repo.gitStatus({QStringLiteral("revert"), QStringLiteral("--no-edit"), added}), 0);
    // Taken while the revert is stopped, when it has committed nothing. The presses and the abort
    // in between must leave HEAD here.
    const QString head = repo.head();
    const QString revertHead = repo.filePath(QStringLiteral(".git/REVERT_HEAD"));
    ASSERT_TRUE(QFile::exists(revertHead));
    // The stopped pick left an error and an activity. Both are dropped so that the checks below
    // see just the press.
    model->setOperationError(std::nullopt);
    activities.clear();
    trace.clear();

    await(model->abortOperation());
    // The pick on show is gone and the revert has not been shown yet, so the press may end neither
    // of them.
    EXPECT_TRUE(commandsNamed(QStringLiteral("cherry-pick")).isEmpty());
    EXPECT_TRUE(commandsNamed(QStringLiteral("revert")).isEmpty());
    EXPECT_TRUE(QFile::exists(revertHead));
    // Reloaded: the banner now shows the revert, and nothing was reported. The press showed its
    // progress from the start, before git was asked what is in progress.
    EXPECT_EQ(model->operationState(), RepositoryOperationState::Reverting);
    EXPECT_TRUE(reloadedEverything());
    EXPECT_FALSE(model->operationError());
    EXPECT_EQ(activities, QStringList{QStringLiteral("Aborting…")});

    // Shown as a revert now, ended in the terminal: Continue commits nothing.
    repo.git({QStringLiteral("revert"), QStringLiteral("--abort")});
    trace.clear();
    // The model still shows the revert until this press finds that nothing is in progress.
    await(model->continueOperation());
    EXPECT_TRUE(commandsNamed(QStringLiteral("revert")).isEmpty());
    EXPECT_EQ(repo.head(), head);
    EXPECT_EQ(model->operationState(), RepositoryOperationState::None);
    EXPECT_FALSE(model->operationError());
}

// The banner shows one operation; a terminal has since put another of the same kind in its
// place. Neither press may finish the one on screen's successor.
TEST_F(HistoryOperationsTest, ContinueAndAbortLeaveAnotherOperationOfTheSameKind) {
    // Lives as long as the test, since more than one case runs git am on the file.
    QTemporaryDir patchDir;
    const QString patch = patchDir.filePath(QStringLiteral("work.patch"));
    {
        // The inner block ends the life of the QFile, so the patch is on disk before a case reads
        // it.
        QFile out(patch);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(repo.git({QStringLiteral("format-patch"), QStringLiteral("-1"), QStringLiteral("--stdout"),
                            single})
                      .toUtf8());
    }
    // A second commit that clashes with c.txt, on a branch of its own.
    repo.git(
        {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("two"), root});
    const QString two = repo.commitFile(QStringLiteral("c.txt"), "two\n", QStringLiteral("two"));
    const QString clash = startClash();
    // The same commit as clash under a second name: a rebase of either starts from an equal
    // commit, so the branch name is what tells them apart.
    repo.git({QStringLiteral("branch"), QStringLiteral("clash2")});
    loadAll(*model);

    using Steps = QList<QStringList>;
    // Each pair keeps the state the model reports and changes what lies behind it: the commit, the
    // kind of session, the backend, the target or the branch. Comparing the state alone would let
    // the press through.
    const struct {
        const char* name;
        Steps shown;       // leaves the shown operation stopped
        Steps replacement; // ends it and leaves another one stopped
        QStringList end;   // ends the replacement
    } cases[] = {
        {"a pick of another commit",
         {{"cherry-pick", single}},
         {{"cherry-pick", "--abort"}, {"cherry-pick", two}},
         {"cherry-pick", "--abort"}},
        {"a merge of another commit",
         {{"merge", single}},
         {{"merge", "--abort"}, {"merge", two}},
         {"merge", "--abort"}},
        {"an apply-backend rebase after an am session",
         {{"am", patch}},
         {{"am", "--abort"}, {"rebase", "--apply", "main"}},
         {"rebase", "--abort"}},
        {"an am session after an apply-backend rebase",
         {{"rebase", "--apply", "main"}},
         {{"rebase", "--abort"}, {"am", patch}},
         {"am", "--abort"}},
        {"a rebase by the other backend",
         {{"rebase", "--merge", "main"}},
         {{"rebase", "--abort"}, {"rebase", "--apply", "main"}},
         {"rebase", "--abort"}},
        {"a rebase onto another commit",
         {{"rebase", "main"}},
         {{"rebase", "--abort"}, {"rebase", "two"}},
         {"rebase", "--abort"}},
        {"a rebase of another branch",
         {{"rebase", "main"}},
         {{"rebase", "--abort"}, {"rebase", "main", "clash2"}},
         {"rebase", "--abort"}},
    };
    const auto runSteps = [&](const Steps& steps) {
        // The last step must stop on its conflict and those before it must succeed. For an abort
        // followed by a pick, i = 0 expects status 0 and i = 1 expects anything else.
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const int status = repo.gitStatus(steps[i]);
            if (i + 1 < steps.size())
                EXPECT_EQ(status, 0) << steps[i].join(u' ').toStdString();
            else
                EXPECT_NE(status, 0) << "no conflict: " << steps[i].join(u' ').toStdString();
        }
    };
    for (const auto& c : cases) {
        // Seven cases with two presses each give 14 runs on one repository and one model, so a run
        // has to clean up before the next.
        for (const bool continuing : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (continuing ? ", Continue" : ", Abort"));
            runSteps(c.shown);
            await(model->reloadAll());
            const OperationInProgress shown = model->operation();
            ASSERT_NE(shown.state, RepositoryOperationState::None);
            // The model is not reloaded after this, so it goes on showing the first operation.
            runSteps(c.replacement);
            // Resolved and staged: a continue that went through would commit.
            repo.write(QStringLiteral("c.txt"), "resolved\n");
            repo.git({QStringLiteral("add"), QStringLiteral("c.txt")});
            const QString head = repo.head();
            // A second model reads the repository as it is now. It confirms the setup, the same
            // state but another operation, and later gives the value the first model must arrive
            // at.
            const auto fresh = makeModel();
            await(fresh->loadWorkingCopy());
            ASSERT_EQ(fresh->operationState(), shown.state);
            ASSERT_NE(fresh->operation(), shown);
            model->setOperationError(std::nullopt);
            trace.clear();

            await(continuing ? model->continueOperation() : model->abortOperation());
            // HEAD alone would not reveal an aborted pick, since aborting it leaves HEAD where it
            // was, so the commands are checked too.
            for (const QStringList& command : trace.commands())
                EXPECT_FALSE(command.contains(QStringLiteral("--continue")) ||
                             command.contains(QStringLiteral("--abort")))
                    << command.join(u' ').toStdString();
            EXPECT_EQ(repo.head(), head);
            EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();
            // Reloaded: the model shows the operation that is there now.
            EXPECT_TRUE(reloadedEverything());
            EXPECT_EQ(model->operation(), fresh->operation());

            // Quietly: after a faulty press there may be nothing left to end.
            repo.gitStatus(c.end);
            // A stopped rebase detaches HEAD and the last case ends on clash2, so the branch is
            // named here; -f throws away changes that would block the switch.
            repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-f"),
                      QStringLiteral("clash")});
            // Uses the saved hash because a continue that went through would have moved the
            // branch.
            repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), clash});
        }
    }
}

TEST_F(HistoryOperationsTest, ContinueAndAbortDoNothingWithoutAnOperation) {
    loadAll(*model);
    const auto before = model->ignoreFileEventsUntil();
    // A working copy load raises this number even when it finds nothing new, so an equal value
    // afterwards shows that no such load ran.
    const qint64 revision = model->workingCopyRevision();
    await(model->continueOperation());
    await(model->abortOperation());
    EXPECT_TRUE(trace.commands().isEmpty());
    EXPECT_TRUE(activities.isEmpty());
    EXPECT_EQ(model->runningOperations(), 0);
    EXPECT_EQ(model->ignoreFileEventsUntil(), before);
    EXPECT_EQ(model->workingCopyRevision(), revision);
}

} // namespace
