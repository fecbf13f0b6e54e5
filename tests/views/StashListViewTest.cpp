/*
 * Runs the stash list against real stashes in a temporary repository: the empty state, the rows,
 * the selection shared with the model, the row menus and their actions. Tests create stashes first
 * and then call open(), which loads the model and shows the view; later changes made with git are
 * followed by an explicit reload. Menus and selection identify a stash by its hash, because a name
 * such as stash@{0} passes to another stash as soon as one is added or dropped.
 */
#include "views/StashListView.h"

#include "app/AppTestSupport.h"
#include "platform/gui/EmptyStateView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace apptest;

namespace {

struct StashFixture {
    TempRepo repo;
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<StashListView> view;

    // Git cannot stash in a repository without a commit, so one is made up front.
    StashFixture() { commitOnce(repo); }
    // The content must differ from the committed file, or git has nothing to save and adds no
    // stash. The push also restores the file, so the next call starts from a clean working copy.
    void stash(const QString& content, const QString& message) {
        repo.write("file.txt", content.toUtf8());
        repo.git({"stash", "push", "-q", "-m", message});
    }
    void open() {
        model = loadedModel(repo);
        view = std::make_unique<StashListView>(model);
        view->resize(400, 400);
        view->show();
    }
    QStringList menuTexts(const QSet<QString>& hashes) const {
        // The caller owns the returned menu. It is null when the hashes match no stash, which this
        // helper reports as an empty list.
        std::unique_ptr<QMenu> menu(view->contextMenu(hashes));
        if (!menu)
            return {};
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        return texts;
    }
    // A failed assertion here leaves only this helper, not the calling test, and a text that
    // matches no entry triggers nothing. The menu is destroyed on return, so an action it started
    // must not depend on it.
    void trigger(const QSet<QString>& hashes, const QString& text) const {
        std::unique_ptr<QMenu> menu(view->contextMenu(hashes));
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (action->text() == text)
                action->trigger();
    }
};

TEST(StashListViewTest, EmptyStateLeadsToTheStashSheetOnceSomethingChanged) {
    StashFixture f;
    f.open();
    EXPECT_TRUE(f.view->emptyState()->isVisible());
    EXPECT_EQ(f.view->emptyState()->title(), "No Stashes");
    EXPECT_EQ(f.view->stashChangesButton()->text(), "Stash Changes…");
    // The working copy is clean after the first commit, so there is nothing to stash yet.
    EXPECT_FALSE(f.view->stashChangesButton()->isEnabled());

    f.repo.write("file.txt", "changed\n");
    await(f.model->loadWorkingCopy());
    ASSERT_TRUE(f.view->stashChangesButton()->isEnabled());
    f.view->stashChangesButton()->click();
    ASSERT_TRUE(f.model->activeSheet());
    EXPECT_EQ(f.model->activeSheet()->kind, RepositorySheet::Kind::Stash);
}

TEST(StashListViewTest, RowsSelectionAndMenus) {
    StashFixture f;
    f.stash("one\n", "First stash");
    f.stash("two\n", "Second stash");
    f.open();
    // Watches the list model for the rest of the test and stops the run if its rows or signals
    // break the rules of Qt item models.
    QAbstractItemModelTester tester(f.view->listModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(f.view->listView()->isVisible());
    StashListModel* rows = f.view->listModel();
    ASSERT_EQ(rows->rowCount(), 2);
    const QModelIndex newest = rows->index(0);
    // Git puts "On main: " before the message given to stash push; the newest stash comes first.
    EXPECT_EQ(newest.data().toString(), "On main: Second stash");
    EXPECT_EQ(newest.data(StashListModel::NameRole).toString(), "stash@{0}");
    const Stash first = f.model->stashes().at(1);
    // The numeric date with the whole year, then the short time.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString us = StashListModel::dateText(QDateTime(QDate(2025, 3, 14), QTime(14, 5)));
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(us.startsWith("3/14/2025, 2:05") && us.endsWith("PM")) << us.toStdString();

    // The model selects the newest; choosing a row writes the selection back.
    const QString newestHash = f.model->stashes().at(0).hash;
    EXPECT_TRUE(f.view->listView()->selectionModel()->isSelected(newest));
    f.view->listView()->setCurrentIndex(rows->index(1));
    EXPECT_EQ(f.model->selectedStashHash(), first.hash);

    // A row outside the selection gets its own menu; the selected row brings the selection.
    EXPECT_EQ(f.view->hashesForRow(0), QSet<QString>{newestHash});
    EXPECT_EQ(f.view->hashesForRow(1), QSet<QString>{first.hash});
    EXPECT_TRUE(f.view->hashesForRow(5).isEmpty());
    EXPECT_EQ(f.menuTexts({first.hash}), (QStringList{"Apply", "Pop", "Delete…"}));
    EXPECT_EQ(f.menuTexts({"no-such-hash"}), QStringList{});
    EXPECT_EQ(f.menuTexts({}), QStringList{});
}

TEST(StashListViewTest, RightClickLeavesTheSelectionAndEmptySpaceClearsIt) {
    StashFixture f;
    f.stash("one\n", "First stash");
    f.stash("two\n", "Second stash");
    f.open();
    QListView* list = f.view->listView();
    QWidget* viewport = list->viewport();
    const QString newest = f.model->stashes().at(0).hash;
    const QString older = f.model->stashes().at(1).hash;
    ASSERT_EQ(f.model->selectedStashHash(), newest);

    // A right-click on the other row opens its menu without selecting it; the row is outlined
    // while its menu is open.
    const QRect row = list->visualRect(f.view->listModel()->index(1));
    // Taken before the menu opens, to compare with the row while it is outlined and again after
    // the menu has closed.
    const QImage before = viewport->grab(row).toImage();
    QTest::mouseClick(viewport, Qt::RightButton, {}, row.center());
    EXPECT_EQ(f.model->selectedStashHash(), newest);
    EXPECT_TRUE(list->selectionModel()->isSelected(f.view->listModel()->index(0)));
    // The synthetic click above covers the mouse press alone, so the request for the menu is
    // emitted by hand.
    emit list->customContextMenuRequested(row.center());
    // The menu must already be open when the emit returns. A handler that blocked until the menu
    // closed would never get here.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(f.view->menuTargetHash(), older);
    EXPECT_NE(viewport->grab(row).toImage(), before);
    menu->close();
    // Lets the closing menu finish its work before the target and the outline are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view->menuTargetHash(), std::nullopt);
    EXPECT_EQ(viewport->grab(row).toImage(), before);
    EXPECT_EQ(f.model->selectedStashHash(), newest);

    // A click on empty space clears the highlight and the model's selection with it, and leaves
    // no row current: in a focused list the current row keeps a pale fill.
    f.view->activateWindow();
    list->setFocus();
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    const QRect newestRow = list->visualRect(f.view->listModel()->index(0));
    // Two rows fill only the top of the 400 pixel high view, so a point 10 pixels above the bottom
    // edge hits no row.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 10));
    EXPECT_FALSE(list->selectionModel()->hasSelection());
    EXPECT_EQ(f.model->selectedStashHash(), std::nullopt);
    EXPECT_FALSE(list->currentIndex().isValid());
    const QImage afterClick = viewport->grab(newestRow).toImage();
    // Clearing the current index by hand gives the reference picture. Had the click left the row
    // current, the two would differ.
    list->selectionModel()->clearCurrentIndex();
    EXPECT_EQ(afterClick, viewport->grab(newestRow).toImage());
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row.center());
    EXPECT_EQ(f.model->selectedStashHash(), older);
}

TEST(StashListViewTest, ApplyKeepsPopRemovesAndDeleteAsksFirst) {
    StashFixture f;
    f.stash("one\n", "First stash");
    f.open();
    const Stash stash = f.model->stashes().at(0);

    f.trigger({stash.hash}, "Delete…");
    ASSERT_TRUE(f.model->pendingConfirmation());
    EXPECT_EQ(f.model->pendingConfirmation()->title, "Delete stash@{0}?");
    EXPECT_EQ(f.model->pendingConfirmation()->message, "“On main: First stash” will be permanently deleted.");
    // The question follows the stash after the menu has gone: a newer stash renames it.
    f.repo.write("file.txt", "two\n");
    f.repo.git({"stash", "push", "-q", "-m", "Second stash"});
    await(f.model->loadStashes());
    ASSERT_TRUE(f.model->pendingConfirmation());
    EXPECT_EQ(f.model->pendingConfirmation()->title, "Delete stash@{1}?");
    f.model->setPendingConfirmation(std::nullopt); // cancelled
    // Drops the newer stash, which makes the first one stash@{0} again and the only row.
    f.repo.git({"stash", "drop", "-q", "stash@{0}"});
    await(f.model->loadStashes());
    EXPECT_EQ(f.view->listModel()->rowCount(), 1);

    f.trigger({stash.hash}, "Apply");
    // The restored change in the working copy is the sign that the apply has taken effect; the
    // stash itself must stay in the list.
    ASSERT_TRUE(waitUntil([&] { return !f.model->workingCopy().isEmpty() && !f.model->activity(); }));
    EXPECT_EQ(f.view->listModel()->rowCount(), 1);
    // Throws the applied change away, since git refuses to pop onto a file with local changes it
    // would overwrite.
    f.repo.git({"checkout", "-q", "--", "file.txt"});
    await(f.model->loadWorkingCopy());

    f.trigger({stash.hash}, "Pop");
    // Popping applies the stash and then drops it. It was the last one, so the empty state comes
    // back.
    ASSERT_TRUE(waitUntil([&] { return f.model->stashes().isEmpty() && !f.model->activity(); }));
    EXPECT_TRUE(f.view->emptyState()->isVisible());
    EXPECT_FALSE(f.model->operationError());
}

} // namespace
