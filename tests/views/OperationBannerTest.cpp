/*
 * Drives the operation banner first with states set by hand and then with real git conflicts in
 * temporary repositories. ConflictFixture's constructor only builds the diverging history; a test
 * starts its git command next and calls open() last, so the model loads a repository that has
 * already stopped on a conflict. A press on a banner button goes through the model, which shows an
 * activity while git works and leaves an operation error if it fails. The tests therefore wait for
 * the banner and the activity to settle before they read the result.
 */
#include "views/OperationBanner.h"

#include "app/AppTestSupport.h"
#include "help/gui/HelpButton.h"
#include "model/AppState.h"
#include "views/WorkingCopyListView.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace apptest;

namespace {

using State = RepositoryOperationState;

TEST(OperationBannerTest, MessageAndButtonsFollowTheState) {
    struct Case {
        State state;
        QString message;
        // Whether the Continue button is offered. Merging is the one false case, since a merge
        // ends with a commit.
        bool continues;
    };
    const QList<Case> cases{
        {State::Merging, "A merge is in progress. Resolve any conflicts, stage the files, then commit.",
         false},
        {State::Rebasing, "A rebase is in progress. Resolve any conflicts, stage the files, then continue.",
         true},
        {State::CherryPicking,
         "A cherry-pick is in progress. Resolve any conflicts, stage the files, then continue.", true},
        {State::Reverting, "A revert is in progress. Resolve any conflicts, stage the files, then continue.",
         true},
    };
    TempRepo repo;
    AppState appState(std::nullopt);
    auto model = RepositoryModel::create(repo.path(), std::nullopt);
    OperationBanner banner(model, &appState);
    for (const Case& c : cases) {
        // No git operation is started here: the setter alone moves the banner, so the loop checks
        // just the mapping from state to text and buttons.
        model->setOperationState(c.state);
        EXPECT_EQ(banner.messageLabel()->text(), c.message);
        EXPECT_EQ(banner.messageLabel()->textFormat(), Qt::PlainText);
        // The banner is never shown in this test, so isVisible() would be false for both buttons.
        // isHidden() tells a button that was hidden on purpose from one whose parent is merely not
        // on screen.
        EXPECT_EQ(!banner.continueButton()->isHidden(), c.continues) << c.message.toStdString();
        EXPECT_FALSE(banner.abortButton()->isHidden());
    }
    EXPECT_TRUE(OperationBanner::message(State::None).isEmpty());

    // Progress disables the actions, not the help button.
    ASSERT_NE(banner.helpButton(), nullptr);
    EXPECT_EQ(banner.helpButton()->topic(), HelpTopic::Conflicts);
    // The state is still Reverting from the last case, so both buttons are on offer and it is the
    // activity text that turns them off.
    model->setActivity(QStringLiteral("Aborting…"));
    EXPECT_FALSE(banner.continueButton()->isEnabled());
    EXPECT_FALSE(banner.abortButton()->isEnabled());
    EXPECT_TRUE(banner.helpButton()->isEnabled());
    // The press reaches the AppState the banner was built with; that is why the test passes a real
    // one.
    banner.helpButton()->click();
    EXPECT_EQ(appState.helpTopic(), HelpTopic::Conflicts);
    model->setActivity(std::nullopt);
    EXPECT_TRUE(banner.abortButton()->isEnabled());
}

// A wrapped label that does not grow would cut the message off in a narrow column.
TEST(OperationBannerTest, MessageWrapsAndTheBannerGrowsAtWidth300) {
    TempRepo repo;
    repo.commitFile("file.txt", "x\n", "First");
    auto model = loadedModel(repo);
    WorkingCopyListView view(model);
    model->setOperationState(State::CherryPicking);
    view.resize(300, 600);
    view.show();
    // Lets pending layout events run, so the heights below are the settled ones.
    QCoreApplication::processEvents();
    QLabel* label = view.banner()->messageLabel();
    ASSERT_TRUE(label->isVisible());
    const int lineHeight = label->fontMetrics().height();
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // A single line could pass the check above. Two line heights show that the text really
    // wrapped.
    EXPECT_GE(label->height(), 2 * lineHeight);
    // Without this bound a banner that widened its column instead of wrapping could go unnoticed.
    EXPECT_LE(view.banner()->width(), 300);
}

// Two branches that change the same line, and a repository model with its list view.
struct ConflictFixture {
    // Members are destroyed in reverse order: the view goes first, then the model, and the
    // repository on disk outlives both.
    TempRepo repo;
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<WorkingCopyListView> view;

    ConflictFixture() {
        repo.commitFile("file.txt", "base\n", "Base");
        repo.git({"switch", "-q", "-c", "other"});
        repo.commitFile("file.txt", "other\n", "Other");
        // Ends on main, so a command naming "other" meets a line that both sides changed from
        // "base", once to "main" and once to "other".
        repo.git({"switch", "-q", "main"});
        repo.commitFile("file.txt", "main\n", "Main");
    }
    // Call it after the git command under test, because loading is what picks up the operation in
    // progress. Until then model and view are null, and showsBanner() and resolve() must not be
    // used.
    void open() {
        model = loadedModel(repo);
        view = std::make_unique<WorkingCopyListView>(model);
        view->resize(420, 640);
        view->show();
    }
    bool showsBanner() const { return view->banner()->isVisible(); }
    // The text matches neither side, so there is still a change to record when the operation goes
    // on. The reload lets the model see the conflict as staged.
    void resolve() {
        repo.write("file.txt", "resolved\n");
        repo.git({"add", "file.txt"});
        await(model->loadWorkingCopy());
    }
};

TEST(OperationBannerTest, RealConflictsContinueAndAbort) {
    struct Case {
        const char* name;
        QStringList start; // fails on the conflict
        State state;
    };
    const QList<Case> cases{
        {"merge", {"merge", "other"}, State::Merging},
        {"rebase", {"rebase", "other"}, State::Rebasing},
        {"cherry-pick", {"cherry-pick", "other"}, State::CherryPicking},
        {"revert", {"revert", "--no-edit", "HEAD~1"}, State::Reverting},
    };
    for (const Case& c : cases) {
        for (const bool abort : {true, false}) {
            // Each run needs its own repository, since aborting and concluding both alter what the
            // next run would start from. Four operations with two endings make eight runs.
            ConflictFixture f;
            // On "other", HEAD~1 is the commit "Base". Reverting it conflicts because "Other" has
            // changed the same line since.
            if (c.state == State::Reverting) // undo "Base" → "other" change on a branch that moved on
                f.repo.git({"switch", "-q", "other"});
            ASSERT_NE(f.repo.gitStatus(c.start), 0) << c.name;
            f.open();
            ASSERT_EQ(f.model->operationState(), c.state) << c.name;
            ASSERT_TRUE(f.showsBanner()) << c.name;
            if (abort) {
                f.view->banner()->abortButton()->click();
            } else if (c.state == State::Merging) {
                // A merge is concluded by committing.
                f.resolve();
                f.model->setCommitSubject("Merge other");
                await(f.model->commit(false));
            } else {
                f.resolve();
                f.view->banner()->continueButton()->click();
            }
            // Both conditions are needed: the activity must be clear as well as the banner gone
            // before the state below is final. The error is printed so that a timeout shows what
            // git complained about.
            ASSERT_TRUE(waitUntil([&] { return !f.showsBanner() && !f.model->activity(); }))
                << c.name << (abort ? " abort" : " continue") << " "
                << f.model->operationError().value_or(QString()).toStdString();
            EXPECT_EQ(f.model->operationState(), State::None);
            // The message is evaluated only when the expectation fails, so the optional is
            // dereferenced only while it holds an error.
            EXPECT_FALSE(f.model->operationError()) << f.model->operationError()->toStdString();
        }
    }
}

// git am keeps its session where an apply-backend rebase keeps its own: it is still no rebase.
TEST(OperationBannerTest, AnAmSessionIsAnnouncedAsOne) {
    ConflictFixture f;
    const QString patch = f.repo.filePath("other.patch");
    // The patch is the last commit of "other", which changes "base" to "other" and so cannot apply
    // cleanly to main's line.
    f.repo.write("other.patch", f.repo.git({"format-patch", "-1", "--stdout", "other"}).toUtf8());
    // With -3 git falls back to a three-way merge, which leaves a real conflict in the file
    // instead of just rejecting the patch.
    ASSERT_NE(f.repo.gitStatus({"am", "-3", patch}), 0);
    f.open();
    ASSERT_TRUE(f.showsBanner());
    EXPECT_EQ(f.view->banner()->messageLabel()->text(),
              QStringLiteral("Applying patches (git am) is in progress. Resolve any conflicts, stage the "
                             "files, then continue."));
    EXPECT_FALSE(f.view->banner()->continueButton()->isHidden());

    f.view->banner()->abortButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !f.showsBanner() && !f.model->activity(); }));
    EXPECT_FALSE(f.model->operationError()) << f.model->operationError()->toStdString();
    // A rebase in its place is announced as a rebase again.
    ASSERT_NE(f.repo.gitStatus({"rebase", "--apply", "other"}), 0);
    await(f.model->loadWorkingCopy());
    EXPECT_EQ(f.view->banner()->messageLabel()->text(), OperationBanner::message(State::Rebasing));
}

TEST(OperationBannerTest, AnOutsideAbortHidesTheBannerAtTheNextReload) {
    ConflictFixture f;
    ASSERT_NE(f.repo.gitStatus({"merge", "other"}), 0);
    f.open();
    ASSERT_TRUE(f.showsBanner());
    EXPECT_TRUE(f.view->banner()->continueButton()->isHidden());
    f.repo.git({"merge", "--abort"});
    // The abort ran outside the model, so an explicit reload brings the change in without relying
    // on file events.
    await(f.model->loadWorkingCopy());
    EXPECT_FALSE(f.showsBanner());

    // A failing continue keeps the banner and reports.
    ASSERT_NE(f.repo.gitStatus({"cherry-pick", "other"}), 0);
    await(f.model->loadWorkingCopy());
    ASSERT_TRUE(f.showsBanner());
    // Nothing was resolved, so git refuses to continue while file.txt is unmerged.
    f.view->banner()->continueButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.model->operationError().has_value() && !f.model->activity(); }));
    EXPECT_TRUE(f.showsBanner());
}

// git is asked what is in progress before anything runs; a press must hold the buttons from the
// start, or a second one runs a second abort that fails on the first one's index lock.
TEST(OperationBannerTest, APressDisablesBothButtonsAtOnce) {
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "Abort" : "Continue");
        ConflictFixture f;
        ASSERT_NE(f.repo.gitStatus({"cherry-pick", "other"}), 0);
        f.open();
        // An abort may leave the conflict as it is; a continue succeeds only once the file is
        // staged.
        if (!abort)
            f.resolve();
        QPushButton* button = abort ? f.view->banner()->abortButton() : f.view->banner()->continueButton();
        button->click();
        EXPECT_FALSE(f.view->banner()->continueButton()->isEnabled());
        EXPECT_FALSE(f.view->banner()->abortButton()->isEnabled());
        EXPECT_EQ(f.model->activity(), abort ? QStringLiteral("Aborting…") : QStringLiteral("Continuing…"));
        // Counted as running: file events now wait for the operation's own reloads.
        EXPECT_EQ(f.model->runningOperations(), 1);
        // click() on a disabled button does nothing, so this second press must not start another
        // run.
        button->click();
        ASSERT_TRUE(waitUntil([&] { return !f.model->activity() && f.model->runningOperations() == 0; }));
        EXPECT_FALSE(f.model->operationError()) << f.model->operationError()->toStdString();
        EXPECT_EQ(f.model->operationState(), State::None);
        EXPECT_FALSE(f.showsBanner());
    }
}

TEST(OperationBannerTest, APressActsOnlyOnTheOperationTheBannerShows) {
    ConflictFixture f;
    ASSERT_NE(f.repo.gitStatus({"cherry-pick", "other"}), 0);
    f.open();
    ASSERT_EQ(f.model->operationState(), State::CherryPicking);
    // In a terminal, meanwhile: the pick is given up and a revert stops on a conflict.
    f.repo.git({"cherry-pick", "--abort"});
    f.repo.git({"switch", "-q", "other"});
    ASSERT_NE(f.repo.gitStatus({"revert", "--no-edit", "HEAD~1"}), 0);
    // Git keeps this file while a revert is stopped, so its presence shows whether the revert
    // survived the press.
    const QString revertHead = f.repo.filePath(".git/REVERT_HEAD");

    // The model still holds CherryPicking, so this press is meant for a pick that no longer
    // exists. It must leave the revert alone and bring the banner up to date, without reporting an
    // error.
    f.view->banner()->abortButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return f.model->operationState() == State::Reverting && !f.model->activity(); }));
    EXPECT_EQ(f.view->banner()->messageLabel()->text(), OperationBanner::message(State::Reverting));
    EXPECT_TRUE(QFile::exists(revertHead));
    EXPECT_FALSE(f.model->operationError());

    // Now shown as the revert, it is the revert that a press aborts.
    f.view->banner()->abortButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !f.showsBanner() && !f.model->activity(); }));
    EXPECT_FALSE(QFile::exists(revertHead));
}

} // namespace
