/*
 * Each test builds a throwaway Git repository through Repo, opens the context menu for one of its
 * commits and triggers entries by their visible title. The effect is then read from the model
 * (sheet, pending question, operation error), from the clipboard or from the repository's HEAD. An
 * entry that asks first leaves its question in pendingConfirmation, and the tests answer it with
 * Repo::confirm or through the window's message box. Git commands run directly on the TempRepo
 * play changes made outside the application, so the model has to reload its refs before a new menu
 * is meant to reflect them.
 */
#include "views/CommitContextMenu.h"

#include "app/RepositoryView.h"
#include "model/AppState.h"
#include "model/RepositoryModel.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

const QString separator = QStringLiteral("---");

// Lists one level of the menu in order, so a single comparison covers titles, grouping and
// submenus. A submenu gets " >" appended and its own entries are left out. Texts are raw, with any
// mnemonic ampersand still in them.
QStringList entries(const QMenu& menu) {
    QStringList titles;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            titles << separator;
        else if (action->menu())
            titles << action->text() + QStringLiteral(" >");
        else
            titles << action->text();
    }
    return titles;
}

// Searches depth first: an action's own title is compared before its submenu is entered, and the
// first match wins. The title is the raw text, without the " >" that entries() adds. Tests trigger
// the result directly, so the title has to match exactly.
QAction* entry(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
        if (action->menu())
            if (QAction* inner = entry(*action->menu(), title))
                return inner;
    }
    return nullptr;
}

// A repository with two commits on main and a branch "other" at the first.
struct Repo {
    // Declared before the model, so this struct's share of the model is released before the
    // repository is destroyed.
    TempRepo repo;
    QString first, second;
    std::shared_ptr<RepositoryModel> model;

    // The branch and both commits exist before the model's first reload, and the reload is
    // awaited, so commit() can look them up as soon as the constructor returns. The second message
    // has a body to show that copying the message takes the subject alone.
    Repo() {
        first = repo.commitFile(QStringLiteral("file.txt"), "one\n", QStringLiteral("First"));
        second =
            repo.commitFile(QStringLiteral("file.txt"), "two\n", QStringLiteral("Second\n\nWith a body."));
        repo.git({QStringLiteral("branch"), QStringLiteral("other"), first});
        model = RepositoryModel::create(repo.path(), std::nullopt);
        await(model->reloadAll());
    }
    // Looks only at what the model has loaded. An unknown hash records a failure and yields an
    // empty Commit, because a fatal gtest assertion can't be used in a function that returns a
    // value.
    Commit commit(const QString& hash) const {
        for (const Commit& c : model->commits())
            if (c.hash == hash)
                return c;
        ADD_FAILURE() << "no commit " << hash.toStdString();
        return {};
    }
    // Returns an empty string when HEAD is detached: symbolic-ref then prints no name and exits
    // with an error status. That is why the tests compare with QString() to prove a detached HEAD.
    QString branch() const {
        QString name;
        repo.gitStatus({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                        QStringLiteral("HEAD")},
                       &name);
        return name.trimmed();
    }
    // Polled together with HEAD, which can already have moved while the model still reports the
    // operation as running.
    bool isIdle() const { return !model->activity(); }
    // Does what accepting the question would do, and awaits it, so the outcome can be checked on
    // the next line.
    void confirm() const {
        ASSERT_TRUE(model->pendingConfirmation().has_value());
        await(model->pendingConfirmation()->action());
    }
};

} // namespace

TEST(CommitContextMenu, EntriesWithAndWithoutACurrentBranch) {
    Repo r;
    r.model->setActivity(QStringLiteral("Fetching…")); // nothing is disabled while busy
    CommitContextMenu menu(r.model, r.commit(r.first));
    EXPECT_EQ(entries(menu),
              QStringList({"New Branch Here…", "New Tag Here…", separator, "Cherry-Pick Commit",
                           "Revert Commit", "Reset “main” to Here >", "Check Out Commit…", separator,
                           "Copy Commit Hash", "Copy Commit Message"}));
    // The submenu is looked up without the " >" suffix, which exists only in the list made by
    // entries().
    QMenu* reset = entry(menu, "Reset “main” to Here")->menu();
    EXPECT_EQ(entries(*reset), QStringList({"Soft – Keep Changes Staged", "Mixed – Keep Changes Unstaged",
                                            "Hard – Discard All Changes…"}));
    // An unset property reads as false, so the two harmless modes need not carry it.
    for (QAction* action : reset->actions())
        EXPECT_EQ(action->property("destructive").toBool(), action->text().startsWith("Hard"));
    for (QAction* action : menu.actions())
        EXPECT_TRUE(action->isEnabled());

    // Detached: no reset submenu, everything else stays.
    r.repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), r.second});
    // The switch went past the model. Without this reload the next menu would still be built for
    // main.
    await(r.model->loadRefs());
    CommitContextMenu detached(r.model, r.commit(r.first));
    EXPECT_EQ(entries(detached), QStringList({"New Branch Here…", "New Tag Here…", separator,
                                              "Cherry-Pick Commit", "Revert Commit", "Check Out Commit…",
                                              separator, "Copy Commit Hash", "Copy Commit Message"}));

    // A branch name's ampersand is shown, not read as a mnemonic marker.
    r.repo.git(
        {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("fix&test")});
    await(r.model->loadRefs());
    CommitContextMenu ampersand(r.model, r.commit(r.first));
    // Qt draws "&&" as one ampersand, so "fix&test" has to become "fix&&test" in the action's
    // text.
    EXPECT_TRUE(entries(ampersand).contains("Reset “fix&&test” to Here >"));
}

TEST(CommitContextMenu, SheetsQuestionsAndClipboard) {
    Repo r;
    Commit c = r.commit(r.second);
    // Gives the hash a known beginning, so that titles with the eight-digit short form can be
    // compared with fixed text. The length is unchanged, but no commit has this hash, so the
    // entries triggered here may only record a request or copy text.
    c.hash = QStringLiteral("deadbeef") + c.hash.mid(8);
    CommitContextMenu menu(r.model, c);

    entry(menu, "New Branch Here…")->trigger();
    ASSERT_TRUE(r.model->activeSheet());
    EXPECT_EQ(r.model->activeSheet()->kind, RepositorySheet::Kind::NewBranch);
    EXPECT_EQ(r.model->activeSheet()->startPoint, c.hash);
    // The first sheet is still open: a second request replaces it.
    entry(menu, "New Tag Here…")->trigger();
    EXPECT_EQ(r.model->activeSheet()->kind, RepositorySheet::Kind::NewTag);
    EXPECT_EQ(r.model->activeSheet()->target, c.hash);

    entry(menu, "Hard – Discard All Changes…")->trigger();
    auto question = r.model->pendingConfirmation();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title, QStringLiteral("Hard reset “main” to deadbeef?"));
    EXPECT_EQ(question->message,
              QStringLiteral(
                  "All uncommitted changes and any commits after this one on the branch will be discarded."));
    EXPECT_EQ(question->actionTitle, QStringLiteral("Reset"));
    EXPECT_TRUE(question->isDestructive);
    // Kept because question is overwritten below. A new question must have its own id even when
    // the earlier one was never answered.
    const QUuid firstId = question->id;

    entry(menu, "Check Out Commit…")->trigger();
    question = r.model->pendingConfirmation();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->title, QStringLiteral("Check out deadbeef?"));
    EXPECT_EQ(question->message,
              QStringLiteral("You’ll be in “detached HEAD” state. Create a branch if you want to "
                             "keep any commits you make."));
    EXPECT_EQ(question->actionTitle, QStringLiteral("Check Out"));
    EXPECT_FALSE(question->isDestructive);
    EXPECT_NE(question->id, firstId);

    QClipboard* clipboard = QApplication::clipboard();
    entry(menu, "Copy Commit Hash")->trigger();
    EXPECT_EQ(clipboard->text(), c.hash);
    entry(menu, "Copy Commit Message")->trigger();
    EXPECT_EQ(clipboard->text(), QStringLiteral("Second")); // the subject only
}

TEST(CommitContextMenu, SoftResetRunsAtOnceHardResetOnlyWhenConfirmed) {
    Repo r;
    {
        // The menu is gone at the end of this block, before the wait, so a reset still running
        // then can't depend on it.
        CommitContextMenu menu(r.model, r.commit(r.first));
        entry(menu, "Soft – Keep Changes Staged")->trigger();
        EXPECT_FALSE(r.model->pendingConfirmation());
    }
    ASSERT_TRUE(waitUntil([&] { return r.repo.head() == r.first && r.isIdle(); }));
    // HEAD is back at the first commit while the index still holds "two", which is why the file
    // shows up as staged.
    EXPECT_EQ(r.repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
              QStringLiteral("file.txt\n"));

    // Commits what the soft reset left staged, so main is again one commit ahead and the hard
    // reset has something to discard.
    r.repo.git(
        {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Again")});
    await(r.model->reloadAll());
    const QString again = r.repo.head();
    CommitContextMenu menu(r.model, r.commit(r.first));
    entry(menu, "Hard – Discard All Changes…")->trigger();
    EXPECT_EQ(r.repo.head(), again); // only asked
    r.confirm();
    EXPECT_EQ(r.repo.head(), r.first);
    // The reset moved the branch itself; HEAD was not detached at the first commit.
    EXPECT_EQ(r.branch(), QStringLiteral("main"));
    EXPECT_FALSE(r.model->operationError());
}

// A question remembers the branch, or the detached state, it was asked in, and its action compares
// that with the repository when confirmed. The four stages share one model, so each depends on
// where the previous one left HEAD.
TEST(CommitContextMenu, ConfirmedQuestionsActOnlyOnTheStateTheyNamed) {
    Repo r;
    // Asked on main, confirmed after switching to "other" elsewhere: nothing is reset.
    CommitContextMenu onMain(r.model, r.commit(r.first));
    entry(onMain, "Hard – Discard All Changes…")->trigger();
    r.repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("other")});
    // "other" already points at the first commit, so HEAD alone would not reveal a wrongly run
    // reset. This edit would be lost by one, and the status check below looks for it.
    r.repo.write(QStringLiteral("file.txt"), "local edit\n");
    r.confirm();
    EXPECT_EQ(r.repo.head(), r.first);
    EXPECT_EQ(r.repo.git({QStringLiteral("rev-parse"), QStringLiteral("main")}).trimmed(), r.second);
    EXPECT_EQ(r.model->operationError(),
              QStringLiteral("Nothing was reset: the current branch is no longer “main”."));
    EXPECT_TRUE(r.repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}).contains("file.txt"));

    // Check out asked on "other", confirmed after detaching elsewhere: nothing is checked out.
    r.model->setOperationError(std::nullopt);
    await(r.model->loadRefs());
    CommitContextMenu onOther(r.model, r.commit(r.second));
    entry(onOther, "Check Out Commit…")->trigger();
    // The two commits differ in file.txt, so Git would refuse to check out the second one over
    // this edit in the stage after this.
    r.repo.git({QStringLiteral("stash"), QStringLiteral("-q")});
    // HEAD stays on the same commit and merely stops being attached to "other", so comparing
    // commits would not notice the change.
    r.repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"),
                QStringLiteral("other")});
    r.confirm();
    EXPECT_EQ(r.repo.head(), r.first);
    EXPECT_EQ(r.model->operationError(),
              QStringLiteral("Nothing was checked out: the current branch is no longer “other”."));

    // Asked while detached, still detached when confirmed: it checks out.
    r.model->setOperationError(std::nullopt);
    // The test does no reload here. The question must nevertheless be asked as detached, or
    // confirming it would again complain about "other".
    CommitContextMenu detached(r.model, r.commit(r.second));
    entry(detached, "Check Out Commit…")->trigger();
    r.confirm();
    EXPECT_EQ(r.repo.head(), r.second);
    EXPECT_EQ(r.branch(), QString());
    EXPECT_FALSE(r.model->operationError());

    // Asked while detached, confirmed after a branch was checked out: nothing changes.
    CommitContextMenu again(r.model, r.commit(r.first));
    entry(again, "Check Out Commit…")->trigger();
    // main is at the second commit, exactly where the detached HEAD was. Again only the attachment
    // differs.
    r.repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    r.confirm();
    EXPECT_EQ(r.branch(), QStringLiteral("main"));
    EXPECT_EQ(r.model->operationError(),
              QStringLiteral("Nothing was checked out: HEAD is no longer detached."));
}

TEST(CommitContextMenu, TheWindowAsksBeforeCheckingOut) {
    Repo r;
    AppState appState(std::nullopt);
    RepositoryView window(&appState, r.model);
    window.show();
    // Looks the dialog up afresh on each call, because a later question may bring another one.
    // Gives nullptr when no message box is open or no button has that text.
    auto buttonOf = [&](const QString& text) -> QAbstractButton* {
        auto* box = qobject_cast<QMessageBox*>(window.confirmationDialog());
        if (!box)
            return nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    };
    CommitContextMenu menu(r.model, r.commit(r.first));

    entry(menu, "Check Out Commit…")->trigger();
    // There is no wait before this, so the dialog must be up by the time trigger() returns.
    ASSERT_NE(buttonOf("Cancel"), nullptr);
    EXPECT_EQ(qobject_cast<QMessageBox*>(window.confirmationDialog())->text(),
              QStringLiteral("Check out %1?").arg(r.first.left(8)));
    buttonOf("Cancel")->click();
    // A cancelled question gives no event to wait for; this leaves time for an unwanted checkout
    // to show itself.
    spinFor(100);
    EXPECT_EQ(r.repo.head(), r.second);
    EXPECT_EQ(r.branch(), QStringLiteral("main"));

    entry(menu, "Check Out Commit…")->trigger();
    ASSERT_NE(buttonOf("Check Out"), nullptr);
    buttonOf("Check Out")->click();
    // The checkout runs in the background, so the test waits until it has ended before the window
    // and repository go away.
    ASSERT_TRUE(waitUntil([&] { return r.repo.head() == r.first && r.isIdle(); }));
    EXPECT_EQ(r.branch(), QString());
}
