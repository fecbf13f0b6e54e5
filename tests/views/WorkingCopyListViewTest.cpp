/*
 * Runs the working copy column on real git repositories: branch header, file list, context menus,
 * checkboxes, keys and the discard question. ListFixture prepares a repository, and open() then
 * loads the model and builds the view; changes made behind the model's back are followed by an
 * explicit reload. Clicks and keys are simulated, and staging runs asynchronously, so tests wait
 * for a row's new id or for git's own state. An id is area and path: staging a.txt turns
 * untracked-a.txt into staged-a.txt.
 */
#include "views/WorkingCopyListView.h"

#include "app/AppTestSupport.h"
#include "app/RepositoryView.h"
#include "model/AppState.h"
#include "platform/gui/EmptyStateView.h"
#include "views/CommitComposer.h"
#include "views/OperationBanner.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace apptest;
using Section = WorkingCopyListModel::Section;

namespace {

// The members are destroyed from the last to the first: view, model, repository. The model and the
// view stay null until open(), so a test can shape the repository before anything is loaded.
struct ListFixture {
    TempRepo repo;
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<WorkingCopyListView> view;

    ListFixture() { commitOnce(repo); }

    // The model is loaded before the view is built, so rows and header can be checked as soon as
    // this returns.
    void open() {
        model = loadedModel(repo);
        view = std::make_unique<WorkingCopyListView>(model);
        view->resize(420, 640);
        view->show();
    }
    // Needed after a test has changed files or the index by itself.
    void reload() { await(model->loadWorkingCopy()); }

    // File rows appear as ids rather than paths, so a file that is both staged and modified gives
    // two different entries.
    QStringList rows() const {
        QStringList texts;
        WorkingCopyListModel* list = view->listModel();
        for (int row = 0; row < list->rowCount(); ++row)
            texts << (list->isSection(row) ? u'[' + list->index(row).data().toString() + u']'
                                           : list->item(row)->id());
        return texts;
    }
    // For an id that is not listed the row is negative and the index invalid.
    QModelIndex indexOf(const QString& id) const {
        return view->listModel()->index(view->listModel()->rowOfItem(id));
    }
    bool isListed(const QString& id) const { return view->listModel()->rowOfItem(id) >= 0; }

    // The entries of the context menu for the set: texts, "-" for a separator.
    QStringList menuFor(const QSet<QString>& ids) const {
        // The caller owns the menu. A set without matching files gives a menu with no entries, not
        // a null pointer.
        std::unique_ptr<QMenu> menu(view->contextMenuItems(ids));
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return entries;
    }
    // Finds the entry by its text in a menu built anew, as a right click would do. A missing entry
    // fails the test, since otherwise a trigger that did nothing could pass unnoticed.
    void trigger(const QSet<QString>& ids, const QString& text) const {
        std::unique_ptr<QMenu> menu(view->contextMenuItems(ids));
        for (QAction* action : menu->actions())
            if (action->text() == text) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    // A double-click as the platform delivers it: a click, then the double-click event.
    void doubleClick(const QString& id) const {
        QListView* list = view->listView();
        // The point is taken once, before the first click, so both events land on the same spot
        // even if the first one changes the list.
        const QPoint centre = list->visualRect(indexOf(id)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    }

    // Clicks the row's checkbox where the style draws it.
    void clickCheckbox(const QString& id) const {
        QTest::mouseClick(view->listView()->viewport(), Qt::LeftButton, {}, checkboxCentre(id));
    }
    QPoint checkboxCentre(const QString& id) const {
        QListView* list = view->listView();
        const QModelIndex index = indexOf(id);
        EXPECT_TRUE(index.isValid()) << id.toStdString();
        // Rebuilds the option a delegate would paint the row with. The style works out the
        // checkbox's place from the row's rectangle, the features, the icon size and the text, so
        // leaving one out could move the click off the box.
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualRect(index);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                          QStyleOptionViewItem::HasDecoration;
        option.decorationSize = list->iconSize();
        option.text = index.data().toString();
        return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
    }
    // The second half of a double-click as widgets receive it: the double-click event, then the release.
    void secondClickAt(const QPoint& position) const {
        QTest::mouseDClick(view->listView()->viewport(), Qt::LeftButton, {}, position);
        QTest::mouseRelease(view->listView()->viewport(), Qt::LeftButton, {}, position);
    }
    // Lets every started staging finish, then reads what the index holds.
    QStringList stagedPaths() {
        // Staging runs in the background. Reading the index before the last operation has ended
        // could miss a file that was staged by mistake.
        EXPECT_TRUE(waitUntil([&] { return model->runningOperations() == 0; }));
        reload();
        return repo.git({"diff", "--cached", "--name-only"}).split(u'\n', Qt::SkipEmptyParts);
    }
};

// With nothing to commit the placeholder takes the place of the list, while header and composer
// stay.
TEST(WorkingCopyListViewTest, CleanWorkingCopyShowsThePlaceholderBetweenHeaderAndComposer) {
    ListFixture f;
    f.open();
    EXPECT_EQ(f.view->branchLabel()->text(), "main");
    EXPECT_TRUE(f.view->emptyState()->isVisible());
    EXPECT_EQ(f.view->emptyState()->title(), "No Local Changes");
    EXPECT_EQ(f.view->emptyState()->description(), "The working copy is clean.");
    EXPECT_FALSE(f.view->listView()->isVisible());
    EXPECT_TRUE(f.view->composer()->isVisible());
    EXPECT_FALSE(f.view->banner()->isVisible());

    f.repo.git({"switch", "-q", "--detach"});
    // HEAD was moved by the test itself, so the model has to read the refs again before the header
    // can change.
    await(f.model->loadRefs());
    EXPECT_EQ(f.view->branchLabel()->text(), "Detached HEAD");
}

// While a rebase stops, HEAD is detached; the header names the branch being rebased instead.
TEST(WorkingCopyListViewTest, TheHeaderNamesTheBranchARebaseRebases) {
    ListFixture f;
    // Both branches change the same file in different ways, so the rebase below must stop at a
    // conflict.
    f.repo.git({"switch", "-q", "-c", "side"});
    f.repo.commitFile("file.txt", "side\n", "Side");
    f.repo.git({"switch", "-q", "main"});
    f.repo.commitFile("file.txt", "main\n", "Main");
    f.open();
    // The two backends keep their state in different folders inside .git, so the name of the
    // rebased branch has to be found in either.
    for (const char* backend : {"--merge", "--apply"}) {
        SCOPED_TRACE(backend);
        // A failing exit code is what the test needs: it shows that the rebase has stopped
        // halfway.
        ASSERT_NE(f.repo.gitStatus({"rebase", backend, "side"}), 0);
        await(f.model->reloadAll());
        EXPECT_FALSE(f.model->currentBranch());
        EXPECT_EQ(f.view->branchLabel()->text(), "Rebasing main");
        // Brings main back, so the second backend starts from the same state as the first.
        f.repo.git({"rebase", "--abort"});
        await(f.model->reloadAll());
        EXPECT_EQ(f.view->branchLabel()->text(), "main");
    }
    // A rebase of a detached HEAD rebases no branch.
    f.repo.git({"switch", "-q", "--detach"});
    // The rebase stops here too, but there is no branch name to show, so the header stays with the
    // detached state.
    ASSERT_NE(f.repo.gitStatus({"rebase", "side"}), 0);
    await(f.model->reloadAll());
    EXPECT_EQ(f.view->branchLabel()->text(), "Detached HEAD");
}

// Before its first commit a repository is on the branch HEAD names, not detached; once the
// branch exists it is named as a listed branch.
TEST(WorkingCopyListViewTest, ANewRepositoryShowsTheBranchItStartsOn) {
    TempRepo repo;
    // Points HEAD at a branch that does not exist yet. This fixes the name, whatever git is set up
    // to use for new repositories.
    repo.git({"symbolic-ref", "HEAD", "refs/heads/trunk"});
    auto model = loadedModel(repo);
    WorkingCopyListView view(model);
    EXPECT_EQ(view.branchLabel()->text(), "trunk");
    // The name comes from unbornBranchName here; a current branch exists only once it has a
    // commit.
    EXPECT_FALSE(model->currentBranch());

    commitOnce(repo);
    await(model->loadRefs());
    EXPECT_EQ(view.branchLabel()->text(), "trunk");
    EXPECT_TRUE(model->currentBranch());
    // After the first commit the name must come from one source only, so the unborn one is
    // cleared.
    EXPECT_EQ(model->unbornBranchName(), std::nullopt);

    // A branch without commits that shares a tag's name is still named by itself.
    repo.git({"tag", "release"});
    // HEAD now names refs/heads/release, which has no commit, while the tag owns the same short
    // name. Resolving "release" would find the tag, so the header has to rely on what HEAD says.
    repo.git({"switch", "-q", "--orphan", "release"});
    await(model->loadRefs());
    EXPECT_EQ(model->unbornBranchName(), "release");
    EXPECT_EQ(view.branchLabel()->text(), "release");
}

TEST(WorkingCopyListViewTest, SectionsRowsAndMenusFollowTheRepository) {
    ListFixture f;
    f.repo.commitFile("both.txt", "one\n", "Add both");
    // Three versions of both.txt: "one" committed, "two" in the index, "three" in the work tree.
    // It therefore differs in both areas and appears in both sections.
    f.repo.write("both.txt", "two\n");
    f.repo.git({"add", "both.txt"});
    f.repo.write("both.txt", "three\n");
    f.repo.write("new.txt", "new\n");
    f.open();
    // Attached after the first load, so it watches the changes that Stage All and Unstage All make
    // below.
    QAbstractItemModelTester tester(f.view->listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(f.rows(), (QStringList{"[Staged Changes]", "staged-both.txt", "[Changes]", "unstaged-both.txt",
                                     "untracked-new.txt"}));
    ASSERT_TRUE(f.view->sectionButton(Section::Staged));
    EXPECT_EQ(f.view->sectionButton(Section::Staged)->text(), "Unstage All");
    EXPECT_EQ(f.view->sectionButton(Section::Changes)->text(), "Stage All");
    EXPECT_EQ(f.view->listView()->textElideMode(), Qt::ElideMiddle); // long paths keep both ends

    const QString show = QStringLiteral("Show in File Manager");
    // A set of staged files gets no Discard entry, because discarding touches unstaged and
    // untracked changes only.
    EXPECT_EQ(f.menuFor({"staged-both.txt"}), (QStringList{"Unstage", "-", show}));
    EXPECT_EQ(f.menuFor({"untracked-new.txt"}), (QStringList{"Stage", "-", "Discard Changes…", "-", show}));
    // A mixed set offers both directions; each entry is there because at least one of the files
    // can use it.
    EXPECT_EQ(f.menuFor({"staged-both.txt", "unstaged-both.txt"}),
              (QStringList{"Stage", "Unstage", "-", "Discard Changes…", "-", show}));
    EXPECT_TRUE(f.menuFor({}).isEmpty());
    // An id may outlive its row, for instance when a reload removes the file; it then gives no
    // entries.
    EXPECT_TRUE(f.menuFor({"unstaged-gone.txt"}).isEmpty());
    // A section row gives no set; a selected row brings the selection along.
    EXPECT_TRUE(f.view->idsForRow(0).isEmpty());
    EXPECT_EQ(f.view->idsForRow(f.view->listModel()->rowOfItem("untracked-new.txt")),
              QSet<QString>{"untracked-new.txt"});
    // Items hold paths relative to the repository, while a file manager needs the absolute ones.
    EXPECT_EQ(WorkingCopyListView::finderPaths(f.repo.path(), f.view->selectedItems({"untracked-new.txt"})),
              QStringList{f.repo.path() + "/new.txt"});

    // Selecting a row writes the model's selection, and the model's selection moves the highlight.
    f.view->listView()->setCurrentIndex(f.indexOf("unstaged-both.txt"));
    EXPECT_EQ(f.model->selectedWorkingCopyItemID(), QString("unstaged-both.txt"));
    // The way back: the model's selection is set without the list, and the highlight must follow.
    f.model->setSelectedWorkingCopyItemID(QString("staged-both.txt"));
    EXPECT_TRUE(f.view->listView()->selectionModel()->isSelected(f.indexOf("staged-both.txt")));

    // The arrow keys pass over the section row between the two sections.
    f.view->listView()->setFocus();
    // From row 1 the key must reach row 3, since row 2 is the Changes section and cannot be
    // selected.
    QTest::keyClick(f.view->listView(), Qt::Key_Down);
    EXPECT_EQ(f.model->selectedWorkingCopyItemID(), QString("unstaged-both.txt"));
    QTest::keyClick(f.view->listView(), Qt::Key_Up);
    EXPECT_EQ(f.model->selectedWorkingCopyItemID(), QString("staged-both.txt"));

    // Stage All empties the Changes section.
    f.view->sectionButton(Section::Changes)->click();
    // The row of a section that is not shown is negative, so this waits until the last unstaged
    // file is gone.
    ASSERT_TRUE(waitUntil([&] { return f.view->listModel()->rowOfSection(Section::Changes) < 0; }));
    // The two rows of both.txt have become one: the index now holds "three", and nothing is left
    // to stage.
    EXPECT_EQ(f.rows(), (QStringList{"[Staged Changes]", "staged-both.txt", "staged-new.txt"}));
    f.view->sectionButton(Section::Staged)->click();
    ASSERT_TRUE(waitUntil([&] { return f.view->listModel()->rowOfSection(Section::Staged) < 0; }));
    // Unstaging returns the index to the last commit, so both.txt is only modified and new.txt is
    // untracked again.
    EXPECT_EQ(f.rows(), (QStringList{"[Changes]", "unstaged-both.txt", "untracked-new.txt"}));
}

// Home, or a step up onto a section's first file, shows that section's header and its button too.
TEST(WorkingCopyListViewTest, MovingUpToASectionsFirstFileShowsItsHeader) {
    ListFixture f;
    for (int i = 0; i < 3; ++i)
        f.repo.write(QStringLiteral("staged%1.txt").arg(i), "s\n");
    // Adds the three files before the other eighty are written, so these stay untracked and make
    // the list longer than its viewport.
    f.repo.git({"add", "."});
    for (int i = 0; i < 80; ++i)
        f.repo.write(QStringLiteral("new%1.txt").arg(i, 2, 10, QLatin1Char('0')), "n\n");
    f.open();
    QListView* list = f.view->listView();
    const QModelIndex header = f.view->listModel()->index(f.view->listModel()->rowOfSection(Section::Staged));
    // Needs the whole header row inside the viewport. The captured index stays good because no
    // rows change during this test.
    auto headerInView = [&] { return list->viewport()->rect().contains(list->visualRect(header)); };
    list->setFocus();

    QTest::keyClick(list, Qt::Key_End);
    // Fatal, because the check after Home proves nothing unless the header was out of view first.
    ASSERT_FALSE(headerInView());
    // Home goes to row 1, the first row that can be selected. Scrolling just far enough for that
    // row would leave the header at row 0 hidden.
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(f.model->selectedWorkingCopyItemID(), QString("staged-staged0.txt"));
    EXPECT_TRUE(headerInView());
    QPushButton* unstageAll = f.view->sectionButton(Section::Staged);
    EXPECT_TRUE(unstageAll->isVisible());
    // isVisible() stays true for a widget scrolled out of sight, so the button's rectangle is also
    // mapped into the viewport and compared.
    EXPECT_TRUE(list->viewport()->rect().contains(
        QRect(unstageAll->mapTo(list->viewport(), QPoint(0, 0)), unstageAll->size())));

    // The second file at the top, the header out of view: one step up shows it again.
    list->setCurrentIndex(f.indexOf("staged-staged1.txt"));
    // Puts row 2 at the top edge, which hides the header and the first file above it.
    list->scrollTo(f.indexOf("staged-staged1.txt"), QAbstractItemView::PositionAtTop);
    ASSERT_FALSE(headerInView());
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(f.model->selectedWorkingCopyItemID(), QString("staged-staged0.txt"));
    EXPECT_TRUE(headerInView());
}

TEST(WorkingCopyListViewTest, CheckboxAndDoubleClickStageAndUnstage) {
    ListFixture f;
    f.repo.write("a.txt", "a\n");
    f.repo.write("b.txt", "b\n");
    f.open();
    // One click each way. The wait is for the new id, since the row changes only after git has run
    // and the list has been loaded again.
    f.clickCheckbox("untracked-a.txt");
    ASSERT_TRUE(waitUntil([&] { return f.isListed("staged-a.txt"); }));
    EXPECT_EQ(f.indexOf("staged-a.txt").data(Qt::CheckStateRole).toInt(), Qt::Checked);
    f.clickCheckbox("staged-a.txt");
    ASSERT_TRUE(waitUntil([&] { return f.isListed("untracked-a.txt"); }));

    // The same round trip by double-click on the middle of the row, away from the checkbox.
    f.doubleClick("untracked-b.txt");
    ASSERT_TRUE(waitUntil([&] { return f.isListed("staged-b.txt"); }));
    f.doubleClick("staged-b.txt");
    ASSERT_TRUE(waitUntil([&] { return f.isListed("untracked-b.txt"); }));
    EXPECT_FALSE(f.model->operationError());
}

TEST(WorkingCopyListViewTest, FailedStageLeavesTheBoxUntickedAndReports) {
    ListFixture f;
    f.repo.write("a.txt", "a\n");
    f.open();
    // Git refuses to write the index while this file exists, so the staging below must fail. It is
    // created after open(), so the first load is not touched.
    f.repo.write(".git/index.lock", "");
    f.clickCheckbox("untracked-a.txt");
    ASSERT_TRUE(waitUntil([&] { return f.model->operationError().has_value(); }));
    EXPECT_TRUE(f.model->operationError()->contains("index.lock"));
    // Leaves time for a late update that would wrongly move the row or tick the box.
    spinFor(50);
    EXPECT_TRUE(f.isListed("untracked-a.txt"));
    EXPECT_EQ(f.indexOf("untracked-a.txt").data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

// Paths that git would read as options or patterns reach it as plain file names.
TEST(WorkingCopyListViewTest, PathsThatLookLikeOptionsOrPatternsAreTakenLiterally) {
    ListFixture f;
    // The first name starts like an option. Read as a pattern, "?1" would also match u1, so u1
    // shows whether the name was taken literally.
    f.repo.write("--force.txt", "f\n");
    f.repo.write("?1", "q\n");
    f.repo.write("u1", "u\n");
    f.open();
    // One at a time: two git runs on the index at once would meet its lock.
    f.clickCheckbox("untracked-?1");
    ASSERT_TRUE(waitUntil([&] { return f.isListed("staged-?1"); }));
    // The id is "untracked-" followed by "--force.txt", hence the three dashes.
    f.clickCheckbox("untracked---force.txt");
    ASSERT_TRUE(waitUntil([&] { return f.isListed("staged---force.txt"); }));
    // Staging ?1 must have left its lookalike alone.
    EXPECT_TRUE(f.isListed("untracked-u1"));

    f.trigger({"untracked-u1"}, "Discard Changes…");
    // The menu entry only puts a question into the model; nothing is deleted until the question's
    // action runs.
    ASSERT_TRUE(f.model->pendingConfirmation());
    EXPECT_EQ(f.model->pendingConfirmation()->title, "Discard changes to “u1”?");
    // Runs the action directly, in place of the button in the dialog.
    await(f.model->pendingConfirmation()->action());
    EXPECT_FALSE(QFile::exists(f.repo.filePath("u1")));
    EXPECT_TRUE(QFile::exists(f.repo.filePath("?1")));
    EXPECT_FALSE(f.model->operationError());
}

TEST(WorkingCopyListViewTest, DiscardKeepsStagedChangesAndCancelKeepsEverything) {
    ListFixture f;
    // The index gets "staged" and the work tree "unstaged", so file.txt stands in both sections
    // and shows which version a discard goes back to.
    f.repo.write("file.txt", "staged\n");
    f.repo.git({"add", "file.txt"});
    f.repo.write("file.txt", "unstaged\n");
    f.repo.write("x.txt", "x\n");
    f.repo.write("y.txt", "y\n");
    f.open();

    // Cancelled: the question is dropped and nothing runs.
    f.trigger({"unstaged-file.txt", "untracked-x.txt", "untracked-y.txt", "staged-file.txt"},
              "Discard Changes…");
    ASSERT_TRUE(f.model->pendingConfirmation());
    // A copy, because the model's own question is cleared a few lines below while the action is
    // still needed after that.
    const PendingConfirmation question = *f.model->pendingConfirmation();
    // Four ids but three files: the staged entry is not discarded, so it is not counted.
    EXPECT_EQ(question.title, "Discard changes to 3 files?");
    EXPECT_EQ(
        question.message,
        "Your local modifications will be lost. Untracked files will be deleted. This can’t be undone.");
    EXPECT_EQ(question.actionTitle, "Discard Changes");
    EXPECT_TRUE(question.isDestructive);
    f.model->setPendingConfirmation(std::nullopt);
    f.reload();
    // Two section rows and four files, the same as before the question.
    EXPECT_EQ(f.rows().size(), 6);

    await(question.action());
    QFile file(f.repo.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The text comes from the index, not from the last commit, so the staged change has survived.
    EXPECT_EQ(file.readAll(), "staged\n");
    // The two untracked files were deleted, and with them the whole Changes section is gone.
    EXPECT_EQ(f.rows(), (QStringList{"[Staged Changes]", "staged-file.txt"}));
}

// git restore refuses an unmerged path, so a conflict offers Discard disabled, with the reason
// as its tooltip, and choosing it changes nothing; a plain change beside it can still be discarded.
TEST(WorkingCopyListViewTest, DiscardIsDisabledForAConflict) {
    ListFixture f;
    f.repo.commitFile("plain.txt", "plain\n", "Plain");
    f.repo.git({"switch", "-q", "-c", "side"});
    f.repo.commitFile("file.txt", "side\n", "Side");
    f.repo.git({"switch", "-q", "main"});
    f.repo.commitFile("file.txt", "main\n", "Main");
    // A nonzero exit shows that the merge stopped at the conflict in file.txt.
    ASSERT_NE(f.repo.gitStatus({"merge", "side"}), 0);
    f.repo.write("plain.txt", "changed\n");
    f.open();
    // Lists the conflict's entries in the index. The same text is compared at the end to show that
    // the conflict was not resolved by accident.
    const QString unmerged = f.repo.git({"ls-files", "-u"});
    ASSERT_FALSE(unmerged.isEmpty());

    // The second set adds an ordinary change: a single conflicted file is enough to disable the
    // entry for the whole selection.
    for (const QSet<QString>& ids :
         {QSet<QString>{"unstaged-file.txt"}, QSet<QString>{"unstaged-file.txt", "unstaged-plain.txt"}}) {
        std::unique_ptr<QMenu> menu(f.view->contextMenuItems(ids));
        QAction* discard = menuEntry(*menu, "Discard Changes…");
        ASSERT_NE(discard, nullptr);
        EXPECT_FALSE(discard->isEnabled());
        EXPECT_EQ(discard->toolTip(),
                  "A conflicted file is resolved by staging it or by aborting the operation.");
        // A QMenu does not show the tooltips of its actions unless this is turned on, so without
        // it the reason would stay hidden.
        EXPECT_TRUE(menu->toolTipsVisible());
        // Triggering a disabled action does nothing, so no question may turn up in the model.
        discard->trigger();
        EXPECT_FALSE(f.model->pendingConfirmation());
    }
    f.reload();
    EXPECT_FALSE(f.model->operationError());
    EXPECT_EQ(f.repo.git({"ls-files", "-u"}), unmerged);
    QFile file(f.repo.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The conflict markers are still in the work tree. Both sides differ in their only line, so
    // the file begins with the first marker.
    EXPECT_TRUE(file.readAll().startsWith("<<<<<<< HEAD\n"));

    std::unique_ptr<QMenu> plainMenu(f.view->contextMenuItems({"unstaged-plain.txt"}));
    QAction* discardPlain = menuEntry(*plainMenu, "Discard Changes…");
    ASSERT_NE(discardPlain, nullptr);
    EXPECT_TRUE(discardPlain->isEnabled());
}

// Through the window: the question comes as a dialog; Cancel leaves the file, the destructive
// button discards the unstaged change and keeps the staged one.
TEST(WorkingCopyListViewTest, TheWindowAsksBeforeDiscarding) {
    ListFixture f;
    f.repo.write("file.txt", "staged\n");
    f.repo.git({"add", "file.txt"});
    f.repo.write("file.txt", "unstaged\n");
    auto model = loadedModel(f.repo);
    // Declared before the window, which keeps a pointer to it, so that it is destroyed after the
    // window.
    AppState appState(std::nullopt);
    RepositoryView window(&appState, model);
    window.resize(1200, 700);
    window.show();
    model->setSidebarSelection(SidebarSelection::workingCopy());
    // The window builds a list of its own, so the fixture's open() is not used and the column is
    // looked up once the working copy is selected.
    auto* list = window.findChild<WorkingCopyListView*>();
    ASSERT_NE(list, nullptr);
    // Reads the file anew on each call. An unreadable file gives an empty array, which equals
    // neither of the texts compared below.
    auto contents = [&] {
        QFile file(f.repo.filePath("file.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    list->confirmDiscard(list->selectedItems({"unstaged-file.txt"}));
    // The dialog must exist as soon as the question is asked; no events are waited for.
    ASSERT_NE(window.confirmationDialog(), nullptr);
    clickButton(window.confirmationDialog(), "Cancel");
    // A discard that started in spite of Cancel would have changed the file by the end of this
    // pause.
    spinFor(50);
    EXPECT_EQ(contents(), "unstaged\n");

    list->confirmDiscard(list->selectedItems({"unstaged-file.txt"}));
    ASSERT_NE(window.confirmationDialog(), nullptr);
    clickButton(window.confirmationDialog(), "Discard Changes");
    ASSERT_TRUE(waitUntil([&] { return contents() == "staged\n"; }));
    // The file changes before the list has been loaded again, so the row needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return list->listModel()->rowOfItem("unstaged-file.txt") < 0; }));
    EXPECT_GE(list->listModel()->rowOfItem("staged-file.txt"), 0);
}

TEST(WorkingCopyListViewTest, StageAllWaitsForProgressButCheckboxesDoNot) {
    ListFixture f;
    f.repo.write("file.txt", "staged\n");
    f.repo.git({"add", "file.txt"});
    f.repo.write("new.txt", "n\n");
    f.open();
    // Sets the progress text by hand in place of a real fetch. It must block the buttons that act
    // on a whole section but not the checkbox of a single file.
    f.model->setActivity(QString("Fetching…"));
    EXPECT_FALSE(f.view->sectionButton(Section::Staged)->isEnabled());
    EXPECT_FALSE(f.view->sectionButton(Section::Changes)->isEnabled());
    // Disabled, it is drawn dimmed, not in the link colour of a live link.
    const QPalette palette = f.view->sectionButton(Section::Changes)->palette();
    // The palette is asked by colour group, so both looks can be checked while the button is
    // disabled.
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText),
              palette.color(QPalette::Active, QPalette::Link));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText),
              palette.color(QPalette::Active, QPalette::Link));
    f.clickCheckbox("untracked-new.txt");
    ASSERT_TRUE(waitUntil([&] { return f.isListed("staged-new.txt"); }));
    f.model->setActivity(std::nullopt);
    EXPECT_TRUE(f.view->sectionButton(Section::Staged)->isEnabled());
}

// Assistive technology hears each row as its checkbox, named by what ticking it does.
TEST(WorkingCopyListViewTest, RowsAreNamedByWhatTheirCheckboxDoes) {
    ListFixture f;
    f.repo.write("new.txt", "n\n");
    f.repo.write("added.txt", "a\n");
    f.repo.git({"add", "added.txt"});
    f.open();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.view->listView());
    ASSERT_NE(list, nullptr);
    QStringList names;
    // Section rows are children too. Keeping only those with a checkable state leaves the files,
    // in the order of the list.
    for (int i = 0; i < list->childCount(); ++i)
        if (QAccessibleInterface* child = list->child(i); child && child->state().checkable)
            names << child->text(QAccessible::Name);
    EXPECT_EQ(names, (QStringList{"Unstage added.txt", "Stage new.txt"}));
}

// Control-Return commits wherever the focus is in the column, not only in the composer.
TEST(WorkingCopyListViewTest, ControlReturnCommitsFromTheFileList) {
    ListFixture f;
    f.repo.write("a.txt", "a\n");
    f.repo.git({"add", "a.txt"});
    f.open();
    // A widget gets the keyboard focus only in an active window, so the window is activated first
    // and the focus is then waited for.
    QApplication::setActiveWindow(f.view.get());
    f.model->setCommitSubject("From the list");
    f.view->listView()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return f.view->listView()->hasFocus(); }));
    QTest::keyClick(f.view->listView(), Qt::Key_Return, Qt::ControlModifier);
    // Asks git for the subject of the newest commit, which proves that the commit was really made
    // and not just started.
    ASSERT_TRUE(waitUntil([&] { return f.repo.git({"log", "-1", "--format=%s"}).trimmed() == "From the list"; }));
    // The commit exists before the operation around it has ended. The second one must not begin
    // while the first still counts as running.
    ASSERT_TRUE(waitUntil([&] { return !f.model->activity(); }));

    // In the composer it still commits once, not held up as ambiguous between two bindings.
    f.repo.write("b.txt", "b\n");
    f.repo.git({"add", "b.txt"});
    // b.txt was staged outside the model, which has to know of it before it can commit.
    f.reload();
    f.model->setCommitSubject("From the subject");
    f.view->composer()->subjectField()->setFocus();
    QTest::keyClick(f.view->composer()->subjectField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(
        waitUntil([&] { return f.repo.git({"log", "-1", "--format=%s"}).trimmed() == "From the subject"; }));
}

// A double-click on a checkbox is one click on that file, whether or not the first click's
// reload has already moved the rows under the pointer.
TEST(WorkingCopyListViewTest, DoubleClickOnACheckboxStagesOnlyThatFile) {
    // Runs the case in both orders: with the reload between the two clicks, and with the second
    // click sent right after the first.
    for (const bool reloadFirst : {true, false}) {
        SCOPED_TRACE(reloadFirst ? "reload between the clicks" : "both clicks before the reload");
        ListFixture f;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
            f.repo.write(name, "x\n");
        f.open();
        // Measured before the first click. At first c.txt is at row 3, below a section row, a.txt
        // and b.txt. Once it is staged, the rows are a section, c.txt, a section, a.txt, so row 3
        // is a.txt and a second click taken at face value would stage that one.
        const QPoint box = f.checkboxCentre("untracked-c.txt");
        f.clickCheckbox("untracked-c.txt");
        if (reloadFirst) {
            ASSERT_TRUE(waitUntil([&] { return f.isListed("staged-c.txt"); }));
        }
        f.secondClickAt(box);
        // Catches both mistakes: another file staged as well, or c.txt taken out again.
        EXPECT_EQ(f.stagedPaths(), QStringList{"c.txt"});
        EXPECT_TRUE(f.isListed("staged-c.txt"));
        EXPECT_FALSE(f.model->operationError());
    }
}

// When the file being looked at leaves the list, the model's rule picks the next selection
// (its first item), not the neighbour the list would highlight by itself.
TEST(WorkingCopyListViewTest, ASelectedFileThatGoesAwayLeavesTheChoiceToTheModel) {
    // Discarding deletes the untracked file, while staging keeps it but gives it a new id. In both
    // cases the selected id is gone from the list.
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discarded" : "staged");
        ListFixture f;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
            f.repo.write(name, "x\n");
        f.open();
        f.view->listView()->setCurrentIndex(f.indexOf("untracked-c.txt"));
        ASSERT_EQ(f.model->selectedWorkingCopyItemID(), QString("untracked-c.txt"));
        // Taken before the operation, while the selected id still has an item; without one the
        // list is empty.
        const QList<WorkingCopyItem> items = f.model->selectedWorkingCopyItem().has_value()
                                                 ? QList<WorkingCopyItem>{*f.model->selectedWorkingCopyItem()}
                                                 : QList<WorkingCopyItem>{};
        await(discard ? f.model->discard(items) : f.model->stage(items));
        // Fatal, because first() below needs at least one item.
        ASSERT_FALSE(f.model->workingCopy().isEmpty());
        const QString first = f.model->workingCopy().first().id();
        EXPECT_EQ(f.model->selectedWorkingCopyItemID(), first);
        // The highlight has to agree with the model as well, although the list may have moved to a
        // neighbour while the row was being removed.
        EXPECT_TRUE(f.view->listView()->selectionModel()->isSelected(f.indexOf(first)));
    }
}

} // namespace
