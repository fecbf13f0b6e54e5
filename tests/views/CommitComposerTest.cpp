/*
 * Drives a commit composer against a repository model and checks both directions of their link:
 * what the model holds must show in the fields and buttons, and what is typed or clicked must
 * reach the model and, through it, git. The first two tests set the model's state by hand, while
 * the others work on a real repository that starts with one commit. Where a test changes that
 * repository with git itself, it awaits a load of the model before it looks at the composer. A
 * commit started from the composer runs in the background, so the tests wait on the model's state
 * before they go on.
 */
#include "views/CommitComposer.h"

#include "app/AppTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

using namespace apptest;

namespace {

// The file need not exist: tests hand the item straight to setWorkingCopy, so the path is no more
// than a text in the model's list.
WorkingCopyItem staged(const QString& path) {
    WorkingCopyItem item;
    item.path = path;
    item.area = WorkingCopyItem::Area::Staged;
    item.status = ChangeStatus::Added;
    return item;
}

// For "main" this gives the full name refs/heads/main and the short name main. Marked as current,
// it stands for a checked-out branch, which commit and push needs.
SidebarRef currentBranch(const QString& name) {
    SidebarRef ref;
    ref.ref = GitRef{QStringLiteral("refs/heads/") + name, name, RefKind::LocalBranch};
    ref.isCurrent = true;
    return ref;
}

// One row of the table below: the fields up to busy are put into the model, title and enabled are
// what must come out. The one enabled value is expected of both buttons.
struct ComposerCase {
    const char* name;
    QString subject;
    int stagedFiles;
    bool amending;
    RepositoryOperationState state;
    bool busy;
    QString title;
    bool enabled;
};

// The titles and the enabling of the buttons, from the model's state alone.
TEST(CommitComposerTest, TitleAndEnablingFollowTheModel) {
    using S = RepositoryOperationState;
    // The title counts staged files, singular at exactly 1, unless amending replaces it, as in the
    // row with 2 staged files. Enabling needs a subject with more than white space, no running
    // activity, and something to commit: a staged file, an amend or a merge. A rebase with nothing
    // staged is not enough.
    const QList<ComposerCase> cases{
        {"empty subject", "", 1, false, S::None, false, "Commit 1 File", false},
        {"blank subject", " \n\t", 1, false, S::None, false, "Commit 1 File", false},
        {"nothing staged", "Subject", 0, false, S::None, false, "Commit 0 Files", false},
        {"nothing staged, merging", "Subject", 0, false, S::Merging, false, "Commit 0 Files", true},
        {"nothing staged, rebasing", "Subject", 0, false, S::Rebasing, false, "Commit 0 Files", false},
        {"one file", "Subject", 1, false, S::None, false, "Commit 1 File", true},
        {"two files", "Subject", 2, false, S::None, false, "Commit 2 Files", true},
        {"amending", "Subject", 0, true, S::None, false, "Amend Commit", true},
        {"amending, empty subject", "", 2, true, S::None, false, "Amend Commit", false},
        {"progress shown", "Subject", 1, false, S::None, true, "Commit 1 File", false},
    };
    TempRepo unborn; // no commit: an amend load finds nothing and changes nothing
    for (const ComposerCase& c : cases) {
        auto model = RepositoryModel::create(unborn.path(), std::nullopt);
        // The composer is built before the model is filled, so each value below has to reach it as
        // a change, not as something read once at construction.
        CommitComposer composer(model);
        // With a remote and a current branch in place, the push button depends on the same
        // conditions as the commit button, so one expected value serves both.
        model->setRemotes({"origin"});
        model->setLocalBranches({currentBranch("main")});
        QList<WorkingCopyItem> items;
        for (int i = 0; i < c.stagedFiles; ++i)
            items << staged(QStringLiteral("f%1").arg(i));
        model->setWorkingCopy(items);
        model->setIsAmending(c.amending);
        model->setCommitSubject(c.subject);
        model->setOperationState(c.state);
        // The inputs are otherwise those of the "one file" row, so the shown progress alone
        // accounts for the disabled buttons.
        if (c.busy)
            model->setActivity(QStringLiteral("Fetching…"));
        EXPECT_EQ(composer.commitButton()->text(), c.title) << c.name;
        EXPECT_EQ(composer.commitButton()->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(composer.commitAndPushButton()->isEnabled(), c.enabled) << c.name;
        // Field texts shown from the model.
        EXPECT_EQ(composer.subjectField()->text(), c.subject) << c.name;
    }
}

// Takes the push button through three states: hidden without a remote, shown but disabled with a
// remote and no current branch, enabled with both. A staged file and a subject are set first, so
// the plain commit conditions hold throughout.
TEST(CommitComposerTest, CommitAndPushNeedsARemoteAndABranch) {
    TempRepo repo;
    auto model = RepositoryModel::create(repo.path(), std::nullopt);
    CommitComposer composer(model);
    model->setWorkingCopy({staged("a")});
    model->setCommitSubject("Subject");
    // The composer is not shown in this test, so isVisible would be false in any case; isHidden
    // tells whether the button itself was hidden.
    EXPECT_TRUE(composer.commitAndPushButton()->isHidden());

    model->setRemotes({"origin"});
    EXPECT_FALSE(composer.commitAndPushButton()->isHidden());
    // Shown as "Commit & Push": the ampersand is text, not a mnemonic marker.
    EXPECT_TRUE(QKeySequence::mnemonic(composer.commitAndPushButton()->text()).isEmpty());
    // Qt draws a doubled ampersand in a button's text as a single one, so the pair is folded
    // before comparing.
    EXPECT_EQ(composer.commitAndPushButton()->text().replace("&&", "&"), "Commit & Push");
    EXPECT_FALSE(composer.commitAndPushButton()->isEnabled()); // detached: no branch to push
    EXPECT_EQ(composer.commitAndPushButton()->toolTip(), "Check out a branch to push commits");
    model->setLocalBranches({currentBranch("main")});
    EXPECT_TRUE(composer.commitAndPushButton()->isEnabled());
    EXPECT_EQ(composer.commitAndPushButton()->toolTip(),
              "Commit staged changes, then push the current branch");

    // The main button's tooltip names the keys that are bound.
    const QString keys = QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText);
    // The native key text differs between platforms, so the expected tooltip is put together from
    // Qt's own wording.
    EXPECT_EQ(composer.commitButton()->toolTip(), "Commit staged changes (" + keys + ")");
    EXPECT_EQ(composer.descriptionEditor()->placeholderText(), "Description (optional)");
    EXPECT_EQ(composer.descriptionEditor()->accessibleName(), "Commit Description");
    EXPECT_EQ(composer.subjectField()->placeholderText(), "Commit Subject");
}

// Members are destroyed from last to first: the composer goes before this reference to its model,
// and the repository goes last.
struct RepoComposer {
    TempRepo repo;
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<CommitComposer> composer;

    RepoComposer() {
        commitOnce(repo, "First\n\nThe body");
        model = loadedModel(repo);
        composer = std::make_unique<CommitComposer>(model);
        composer->resize(400, 200);
        // A child widget gets the keyboard focus only in an active window, and isVisible is true
        // only below a shown one. The tests that call setFocus or look at the conflicts label rely
        // on both.
        composer->show();
        QApplication::setActiveWindow(composer.get());
    }
    // Asks git anew at each call and counts every commit reachable from HEAD, so after a merge the
    // other branch's commits count too.
    int commitCount() const { return repo.git({"rev-list", "--count", "HEAD"}).trimmed().toInt(); }
};

TEST(CommitComposerTest, AmendReplacesTheMessageAndUntickingEmptiesIt) {
    RepoComposer f;
    QTest::keyClicks(f.composer->subjectField(), "typed");
    EXPECT_EQ(f.model->commitSubject(), "typed");
    f.composer->amendCheckBox()->click();
    // The last commit's message is loaded in the background. Once the subject has changed from
    // "typed" to "First", the body and the button can be checked without a further wait.
    ASSERT_TRUE(waitUntil([&] { return f.composer->subjectField()->text() == "First"; }));
    EXPECT_EQ(f.composer->descriptionEditor()->toPlainText(), "The body");
    EXPECT_EQ(f.composer->commitButton()->text(), "Amend Commit");
    EXPECT_TRUE(f.composer->commitButton()->isEnabled());

    f.composer->amendCheckBox()->click();
    // Unticking acts at once, so nothing is waited for. The earlier "typed" does not come back
    // either: both fields end up empty.
    EXPECT_FALSE(f.model->isAmending());
    EXPECT_TRUE(f.composer->subjectField()->text().isEmpty());
    EXPECT_TRUE(f.composer->descriptionEditor()->toPlainText().isEmpty());
    EXPECT_TRUE(f.model->commitBody().isEmpty());

    // Amending an edited message rewrites the last commit rather than adding one.
    f.composer->amendCheckBox()->click();
    ASSERT_TRUE(waitUntil([&] { return f.composer->subjectField()->text() == "First"; }));
    // The keys land at the end of the loaded subject and make it "First again", which git must
    // report below.
    QTest::keyClicks(f.composer->subjectField(), " again");
    f.composer->commitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !f.model->isAmending() && !f.model->activity(); }));
    EXPECT_EQ(f.commitCount(), 1);
    EXPECT_EQ(f.repo.git({"log", "-1", "--format=%s"}).trimmed(), "First again");
    EXPECT_TRUE(f.composer->subjectField()->text().isEmpty());
}

// Switching amending off takes back only the loaded message: what the user typed stays, also
// when it was typed while the amend commit ran.
TEST(CommitComposerTest, EndingAnAmendKeepsWhatTheUserTyped) {
    RepoComposer f;
    f.composer->amendCheckBox()->click();
    ASSERT_TRUE(waitUntil([&] { return f.composer->subjectField()->text() == "First"; }));
    // The subject now differs from the loaded one while the body is left alone. The two fields are
    // judged apart: unticking keeps "Edited" and still removes the body.
    f.composer->subjectField()->clear();
    QTest::keyClicks(f.composer->subjectField(), "Edited");
    f.composer->amendCheckBox()->click();
    EXPECT_EQ(f.composer->subjectField()->text(), "Edited");
    EXPECT_TRUE(f.composer->descriptionEditor()->toPlainText().isEmpty()); // still the loaded body

    f.composer->subjectField()->clear();
    f.composer->amendCheckBox()->click();
    ASSERT_TRUE(waitUntil([&] { return f.composer->subjectField()->text() == "First"; }));
    f.composer->commitButton()->click();
    // Proves that the commit is still running when "Next" is typed. Without this check the typing
    // could come after the end of the amend and test nothing.
    ASSERT_TRUE(f.model->activity().has_value());
    f.composer->subjectField()->clear();
    QTest::keyClicks(f.composer->subjectField(), "Next");
    ASSERT_TRUE(waitUntil([&] { return !f.model->isAmending() && !f.model->activity(); }));
    EXPECT_EQ(f.commitCount(), 1);
    // The commit carries the message as it stood at the click, not the text typed while it ran.
    EXPECT_EQ(f.repo.git({"log", "-1", "--format=%B"}).trimmed(), "First\n\nThe body");
    EXPECT_EQ(f.composer->subjectField()->text(), "Next");
    EXPECT_EQ(f.model->commitSubject(), "Next");
    EXPECT_TRUE(f.model->commitBody().isEmpty()); // committed, so cleared
}

TEST(CommitComposerTest, CommitAndPushWithAFailingPushKeepsTheCommit) {
    RepoComposer f;
    // The remote's path does not exist, so the commit can succeed while the push after it fails.
    // The two loads below tell the model of the remote and of the staged file; the button needs
    // both.
    f.repo.git({"remote", "add", "origin", f.repo.path() + "/no-such-remote"});
    await(f.model->loadRefs());
    f.repo.write("new.txt", "new\n");
    f.repo.git({"add", "new.txt"});
    await(f.model->loadWorkingCopy());
    QTest::keyClicks(f.composer->subjectField(), "Add new");
    ASSERT_TRUE(f.composer->commitAndPushButton()->isEnabled());
    f.composer->commitAndPushButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.model->operationError().has_value() && !f.model->activity(); }));
    EXPECT_TRUE(f.model->operationError()->startsWith("The commit was created, but pushing it failed.\n\n"));
    // "First" and "Add new": the failed push does not undo the commit, and so the subject is
    // emptied as after any success.
    EXPECT_EQ(f.commitCount(), 2);
    EXPECT_TRUE(f.composer->subjectField()->text().isEmpty());
}

TEST(CommitComposerTest, ControlReturnCommitsFromEitherFieldOnlyWhenEnabled) {
    RepoComposer f;
    QTest::keyClicks(f.composer->subjectField(), "Nothing staged");
    QTest::keyClick(f.composer->subjectField(), Qt::Key_Return, Qt::ControlModifier);
    // There is no event to wait for when nothing should happen, so a fixed spin gives a wrongly
    // started commit time to show up in the count.
    spinFor(100);
    EXPECT_EQ(f.commitCount(), 1);

    f.repo.write("a.txt", "a\n");
    f.repo.git({"add", "a.txt"});
    await(f.model->loadWorkingCopy());
    // The subject typed earlier is still in the field; the newly staged file is what makes the
    // same keys commit now.
    QTest::keyClick(f.composer->subjectField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return f.commitCount() == 2 && !f.model->activity(); }));

    f.repo.write("b.txt", "b\n");
    f.repo.git({"add", "b.txt"});
    await(f.model->loadWorkingCopy());
    QTest::keyClicks(f.composer->subjectField(), "From the description");
    f.composer->descriptionEditor()->setFocus();
    QTest::keyClicks(f.composer->descriptionEditor(), "body");
    // Key_Enter with the keypad modifier is the number pad's key, which Qt tells apart from
    // Key_Return; both must commit.
    QTest::keyClick(f.composer->descriptionEditor(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([&] { return f.commitCount() == 3 && !f.model->activity(); }));
    EXPECT_EQ(f.repo.git({"log", "-1", "--format=%B"}).trimmed(), "From the description\n\nbody");
}

// Git refuses any commit while a path is unmerged: the buttons wait until every conflict is
// resolved, and the composer says how many are left.
TEST(CommitComposerTest, ConflictsLeftKeepTheCommitButtonsDisabled) {
    RepoComposer f;
    f.repo.git({"remote", "add", "origin", f.repo.path() + "/unused"});
    // Both branches give the same two files different contents, so the merge has to stop with two
    // conflicts.
    f.repo.git({"switch", "-q", "-c", "side"});
    f.repo.write("file.txt", "side\n");
    f.repo.write("other.txt", "side\n");
    f.repo.commit("Side");
    f.repo.git({"switch", "-q", "main"});
    f.repo.write("file.txt", "main\n");
    f.repo.write("other.txt", "main\n");
    f.repo.commit("Main");
    // Git's merge exits with a non-zero status when it stops at conflicts, which is the state this
    // test needs.
    ASSERT_NE(f.repo.gitStatus({"merge", "side"}), 0);
    await(f.model->reloadAll());
    ASSERT_EQ(f.model->operationState(), RepositoryOperationState::Merging);
    QTest::keyClicks(f.composer->subjectField(), "Merge side");

    QLabel* conflicts = f.composer->conflictsLabel();
    EXPECT_FALSE(f.composer->commitButton()->isEnabled());
    EXPECT_FALSE(f.composer->commitAndPushButton()->isEnabled());
    EXPECT_TRUE(conflicts->isVisible());
    EXPECT_EQ(conflicts->text(), "2 conflicts left to resolve");

    f.repo.write("file.txt", "resolved\n");
    f.repo.git({"add", "file.txt"});
    await(f.model->loadWorkingCopy());
    EXPECT_FALSE(f.composer->commitButton()->isEnabled());
    EXPECT_EQ(conflicts->text(), "1 conflict left to resolve");
    f.composer->commitButton()->click(); // disabled: nothing runs
    await(f.model->commit(false));       // and the model refuses as well
    EXPECT_FALSE(f.model->operationError());
    // Still "First" and "Main". The commit on the side branch is not reachable from HEAD until the
    // merge is committed, after which the count is 4: those two, "Side" and the merge itself.
    EXPECT_EQ(f.commitCount(), 2);

    f.repo.write("other.txt", "resolved\n");
    f.repo.git({"add", "other.txt"});
    await(f.model->loadWorkingCopy());
    EXPECT_FALSE(conflicts->isVisible());
    ASSERT_TRUE(f.composer->commitButton()->isEnabled());
    EXPECT_TRUE(f.composer->commitAndPushButton()->isEnabled());
    f.composer->commitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !f.model->activity() && f.commitCount() == 4; }));
    EXPECT_FALSE(f.model->operationError());
    EXPECT_EQ(f.model->operationState(), RepositoryOperationState::None);
}

// Typing in the middle of a field goes through the model and back without moving the cursor.
TEST(CommitComposerTest, TypingInTheMiddleKeepsTheCursor) {
    RepoComposer f;
    QLineEdit* subject = f.composer->subjectField();
    QTest::keyClicks(subject, "abc");
    subject->setCursorPosition(1);
    QTest::keyClicks(subject, "X");
    EXPECT_EQ(f.model->commitSubject(), "aXbc");
    // Inserting at 1 leaves the cursor at 2. Writing the model's text back with a plain setText
    // would send it to the end, at 4.
    EXPECT_EQ(subject->cursorPosition(), 2);

    QPlainTextEdit* description = f.composer->descriptionEditor();
    QTest::keyClicks(description, "line");
    QTextCursor cursor = description->textCursor();
    cursor.setPosition(2);
    // textCursor returns a copy, so the moved cursor has to be set on the editor to have an
    // effect.
    description->setTextCursor(cursor);
    QTest::keyClicks(description, " ");
    EXPECT_EQ(f.model->commitBody(), "li ne");
    EXPECT_EQ(description->textCursor().position(), 3);
}

} // namespace
