#include "views/HistoryListView.h"

#include "app/RepositoryView.h"
#include "model/AppState.h"
#include "model/RepositoryModel.h"
#include "platform/gui/EmptyStateView.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"
#include "views/CommitContextMenu.h"
#include "views/CommitRowDelegate.h"
#include "views/HistoryListModel.h"
#include "widgets/RefBadgeList.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// Writes `count` commits on main, one a day from the first of February 2025 (UTC), the last
// one newest; their subjects are "Commit 1" and up.
void importCommits(const TempRepo& repo, int count) {
    QByteArray stream;
    const qint64 start = QDateTime(QDate(2025, 2, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    for (int i = 1; i <= count; ++i) {
        const QByteArray stamp = QByteArray::number(start + qint64(i - 1) * 86400) + " +0000";
        const QByteArray message = "Commit " + QByteArray::number(i) + "\n";
        const QByteArray contents = QByteArray::number(i) + "\n";
        stream += "commit refs/heads/main\nmark :" + QByteArray::number(i) + "\n";
        stream += "author Ann Author <ann@example.com> " + stamp + "\n";
        stream += "committer Ann Author <ann@example.com> " + stamp + "\n";
        stream += "data " + QByteArray::number(message.size()) + "\n" + message;
        if (i > 1)
            stream += "from :" + QByteArray::number(i - 1) + "\n";
        stream +=
            "M 644 inline file.txt\ndata " + QByteArray::number(contents.size()) + "\n" + contents + "\n";
    }
    repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")});
}

struct Fixture {
    TempRepo repo;
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<HistoryListView> view;

    explicit Fixture(int commits) {
        if (commits > 0)
            importCommits(repo, commits);
        model = RepositoryModel::create(repo.path(), std::nullopt);
        await(model->reloadAll());
        view = std::make_unique<HistoryListView>(model);
        view->resize(600, 500);
        view->show();
        QCoreApplication::processEvents();
    }

    HistoryList* list() const { return view->list(); }
    HistoryListModel* rows() const { return view->listModel(); }
    int scroll() const { return list()->verticalScrollBar()->value(); }
    QString selected() const { return model->selectedCommitHash().value_or(QString()); }
    QString hashOfSubject(const QString& subject) const {
        for (const Commit& c : model->commits())
            if (c.subject == subject)
                return c.hash;
        return {};
    }
    void key(Qt::Key key) const { QTest::keyClick(list(), key); }
    void clickRow(int row) const {
        const QRect rect = list()->visualRect(rows()->index(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Whether the row lies wholly inside the visible part of the list.
    bool isVisible(int row) const {
        return list()->viewport()->rect().contains(list()->visualRect(rows()->index(row)));
    }
    QStringList displayed() const {
        QStringList result;
        for (int row = 0; row < rows()->rowCount(); ++row) {
            const HistoryItem* item = rows()->item(row);
            result << (item->isMonth() ? u'[' + item->title + u']' : rows()->commit(row)->subject);
        }
        return result;
    }
};

} // namespace

TEST(HistoryListView, ShowsMonthsAndCommitsNewestFirstAndSearches) {
    Fixture f(3 + 28); // 28 days of February, then 3 of March
    const QStringList all = f.displayed();
    ASSERT_EQ(all.size(), 31 + 2);
    EXPECT_EQ(all.mid(0, 5),
              QStringList({"[MARCH 2025]", "Commit 31", "Commit 30", "Commit 29", "[FEBRUARY 2025]"}));
    EXPECT_EQ(f.view->placeholder(), nullptr);
    EXPECT_EQ(f.view->scopeTitle()->text(), QStringLiteral("All Branches, Remotes, Tags"));
    EXPECT_FALSE(f.view->progressIndicator()->isVisible());
    EXPECT_EQ(f.view->searchField()->placeholderText(), QStringLiteral("Search Commits"));

    // Searching drops the month headers and the graph; clearing brings both back.
    f.view->searchField()->setText(QStringLiteral("commit 3"));
    EXPECT_EQ(f.displayed(), QStringList({"Commit 31", "Commit 30", "Commit 3"}));
    EXPECT_EQ(f.rows()->graphRow(0), nullptr);
    f.view->searchField()->setText(QStringLiteral("  "));
    EXPECT_EQ(f.displayed(), all);
    EXPECT_NE(f.rows()->graphRow(1), nullptr);
    f.view->searchField()->setText(QStringLiteral("no such commit"));
    EXPECT_TRUE(f.displayed().isEmpty());
    EXPECT_EQ(f.view->placeholder(), nullptr); // an empty list, not a placeholder

    // The model's widest lane count sizes the graph column.
    f.model->setMaxLaneCount(2);
    EXPECT_EQ(f.view->delegate()->graphWidth(), 38);
    f.model->setMaxLaneCount(40);
    EXPECT_EQ(f.view->delegate()->graphWidth(), 234);
}

TEST(HistoryListView, PaintsOnlyTheVisibleRows) {
    Fixture f(400);
    CommitRowDelegate* delegate = f.view->delegate();
    delegate->resetPaintedCommitRows();
    f.list()->viewport()->repaint();
    const int visible = f.list()->viewport()->height() / CommitRowDelegate::commitRowHeight + 2;
    EXPECT_GT(delegate->paintedCommitRows(), 0);
    EXPECT_LE(delegate->paintedCommitRows(), visible);
    // Rows keep their fixed heights.
    EXPECT_EQ(f.list()->visualRect(f.rows()->index(0)).height(), CommitRowDelegate::monthRowHeight);
    EXPECT_EQ(f.list()->visualRect(f.rows()->index(1)).height(), CommitRowDelegate::commitRowHeight);
}

TEST(HistoryListView, PlaceholdersAndScopeTitle) {
    {
        Fixture f(0); // no commits, not loading
        ASSERT_NE(f.view->placeholder(), nullptr);
        EXPECT_EQ(f.view->placeholder()->title(), QStringLiteral("No Commits"));
        EXPECT_EQ(f.view->placeholder()->description(), QString());
        // While a load runs the (empty) list shows, with the progress indicator.
        f.model->setIsLoadingHistory(true);
        EXPECT_EQ(f.view->placeholder(), nullptr);
        EXPECT_TRUE(f.view->progressIndicator()->isVisible());
    }
    Fixture f(2);
    // A failed load replaces the list even while commits are still loaded.
    f.model->setHistoryError(QStringLiteral("fatal: <b>bad</b> revision"));
    ASSERT_NE(f.view->placeholder(), nullptr);
    EXPECT_EQ(f.view->placeholder()->title(), QStringLiteral("No History"));
    EXPECT_EQ(f.view->placeholder()->description(), QStringLiteral("fatal: <b>bad</b> revision"));
    f.model->setHistoryError(std::nullopt);
    EXPECT_EQ(f.view->placeholder(), nullptr);

    const std::pair<std::optional<SidebarSelection>, QString> titles[] = {
        {SidebarSelection::ref(QStringLiteral("refs/heads/main")), "main"},
        {SidebarSelection::ref(QStringLiteral("refs/remotes/origin/feature/x")), "origin/feature/x"},
        {SidebarSelection::ref(QStringLiteral("refs/stash")), "refs/stash"},
        {SidebarSelection::history(), "All Branches, Remotes, Tags"},
        {std::nullopt, "All Branches, Remotes, Tags"},
    };
    for (const auto& [selection, title] : titles)
        EXPECT_EQ(HistoryListView::scopeTitleText(selection), title);
}

TEST(HistoryListView, ArrowKeysMoveTheSelectionAmongCommits) {
    Fixture f(40);
    const QString newest = f.hashOfSubject("Commit 40");
    const QString oldest = f.hashOfSubject("Commit 1");
    // Nothing selected: Down, and Up alike, select the first commit.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
        f.model->setSelectedCommitHash(std::nullopt);
        f.key(key);
        EXPECT_EQ(f.selected(), newest);
    }
    f.key(Qt::Key_Up); // the first stays selected
    EXPECT_EQ(f.selected(), newest);
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.selected(), f.hashOfSubject("Commit 39"));
    EXPECT_EQ(f.scroll(), 0); // already in view: no scrolling
    // Down skips the month header between March and February.
    f.model->setSelectedCommitHash(f.hashOfSubject("Commit 29"));
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.selected(), f.hashOfSubject("Commit 28"));
    EXPECT_TRUE(f.isVisible(f.rows()->rowOfHash(f.selected())));

    // The last commit: Down keeps it and scrolls it into view.
    const int before = f.scroll();
    f.model->setSelectedCommitHash(oldest);
    EXPECT_EQ(f.scroll(), before); // a selection made elsewhere does not scroll
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.selected(), oldest);
    EXPECT_TRUE(f.isVisible(f.rows()->rowOfHash(oldest)));
    QScrollBar* bar = f.list()->verticalScrollBar();
    EXPECT_EQ(f.scroll(), bar->maximum() - HistoryList::bottomPadding);
    // Scrolled to the end, 8 points of list lie below the last row.
    bar->setValue(bar->maximum());
    EXPECT_EQ(f.list()->visualRect(f.rows()->index(f.rows()->rowCount() - 1)).bottom() + 1,
              f.list()->viewport()->height() - HistoryList::bottomPadding);

    // The selected commit filtered out: the next key selects the first result.
    f.view->searchField()->setText(QStringLiteral("Commit 2"));
    f.key(Qt::Key_Up);
    EXPECT_EQ(f.selected(), f.hashOfSubject("Commit 29"));
    // A search without matches: the keys change nothing.
    f.view->searchField()->setText(QStringLiteral("nothing matches"));
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.selected(), f.hashOfSubject("Commit 29"));
}

TEST(HistoryListView, AClickSelectsWithoutScrollingAndARefreshKeepsThePlace) {
    Fixture f(60);
    f.list()->verticalScrollBar()->setValue(200);
    const int position = f.scroll();
    // The row at the bottom edge, only partly visible.
    const int row = f.list()->indexAt(QPoint(10, f.list()->viewport()->height() - 5)).row();
    ASSERT_GE(row, 0);
    ASSERT_FALSE(f.isVisible(row));
    f.clickRow(row);
    EXPECT_EQ(f.selected(), f.rows()->item(row)->hash);
    EXPECT_EQ(f.scroll(), position);
    EXPECT_TRUE(f.list()->hasFocus());
    EXPECT_TRUE(f.view->delegate()->isFocused());

    // A reload that finds the same history keeps the scroll position and the selection.
    const QString selection = f.selected();
    await(f.model->loadHistory());
    EXPECT_EQ(f.scroll(), position);
    EXPECT_EQ(f.selected(), selection);

    // A new commit on top: the rows below shift, the selection stays.
    f.repo.commitFile(QStringLiteral("new.txt"), "new\n", QStringLiteral("Newest"));
    await(f.model->loadHistory());
    EXPECT_EQ(f.selected(), selection);
    EXPECT_EQ(f.rows()->commit(1)->subject, QStringLiteral("Newest"));
}

TEST(HistoryListView, PaintsSafelyWhenTheListsDisagree) {
    Fixture f(3);
    // A row's menu is for the commit it shows.
    std::unique_ptr<CommitContextMenu> menu(f.view->contextMenuForRow(2));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->commit().subject, QStringLiteral("Commit 2"));

    // Rows naming commits the lists no longer hold (as a model announcing its lists one at a
    // time would leave them): painting, keys and menus read nothing past an end.
    QList<HistoryItem> items = f.model->historyItems();
    items.append(HistoryItem::commit(99, QStringLiteral("0123456789abcdef")));
    f.model->setGraph({});
    f.model->setHistoryItems(items);
    f.list()->viewport()->repaint();
    EXPECT_EQ(f.view->contextMenuForRow(int(items.size()) - 1), nullptr);
    EXPECT_EQ(f.view->contextMenuForRow(0), nullptr); // a month header
    f.model->setSelectedCommitHash(QStringLiteral("0123456789abcdef"));
    f.key(Qt::Key_Down);
    f.list()->viewport()->repaint();
    EXPECT_EQ(f.selected(), QStringLiteral("0123456789abcdef"));
}

TEST(HistoryListView, SearchFieldLivesInTheToolbarAsLongAsTheList) {
    TempRepo repo;
    importCommits(repo, 3);
    repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
    auto model = RepositoryModel::create(repo.path(), std::nullopt);
    await(model->reloadAll());
    AppState appState(std::nullopt);
    RepositoryView window(&appState, model);
    window.resize(1200, 700);
    window.show();
    auto searchFields = [&] {
        QList<QLineEdit*> fields;
        for (QLineEdit* field : window.toolbar()->findChildren<QLineEdit*>())
            if (field->placeholderText() == QStringLiteral("Search Commits") && field->isVisible())
                fields << field;
        return fields;
    };
    auto history = [&] { return qobject_cast<HistoryListView*>(window.contentColumn()); };
    auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    model->setSidebarSelection(SidebarSelection::history());
    settle();
    ASSERT_NE(history(), nullptr);
    ASSERT_EQ(searchFields().size(), 1);
    QTest::keyClicks(searchFields().first(), QStringLiteral("Commit 2"));
    EXPECT_EQ(history()->listModel()->rowCount(), 1);

    // History and a ref share the list, and with it the search.
    HistoryListView* shown = history();
    model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/tags/v1")));
    settle();
    EXPECT_EQ(history(), shown);
    EXPECT_EQ(history()->scopeTitle()->text(), QStringLiteral("v1"));
    ASSERT_EQ(searchFields().size(), 1);
    EXPECT_EQ(searchFields().first()->text(), QStringLiteral("Commit 2"));

    // Another list and back: the field goes with the list and comes back empty.
    model->setSidebarSelection(SidebarSelection::stashes());
    settle();
    EXPECT_TRUE(searchFields().isEmpty());
    model->setSidebarSelection(SidebarSelection::history());
    settle();
    ASSERT_EQ(searchFields().size(), 1);
    EXPECT_EQ(searchFields().first()->text(), QString());
}

TEST(HistoryListView, TheCountBadgeNamesTheRefsBeyondFour) {
    TempRepo repo;
    importCommits(repo, 1);
    for (const char* tag : {"t1", "t2", "t3", "t4", "t5", "t6"})
        repo.git({QStringLiteral("tag"), QString::fromLatin1(tag)});
    auto model = RepositoryModel::create(repo.path(), std::nullopt);
    await(model->reloadAll());
    HistoryListView view(model);
    view.resize(900, 400);
    view.show();
    QCoreApplication::processEvents();
    HistoryListModel* rows = view.listModel();
    ASSERT_EQ(rows->commit(1)->refs.size(), 8); // HEAD, main and six tags
    QStyleOptionViewItem option;
    option.rect = view.list()->visualRect(rows->index(1));
    option.font = view.list()->font();
    const Commit& commit = *rows->commit(1);
    const auto layout = CommitRowDelegate::layoutCommit(
        QRectF(option.rect), view.delegate()->graphWidth(), commit, option.font,
        HistoryListModel::dateText(commit.authorDate.toLocalTime().date()));
    ASSERT_FALSE(layout.overflowBadge.isEmpty());
    const QPoint point = layout.overflowBadge.center().toPoint();
    QHelpEvent event(QEvent::ToolTip, point, view.list()->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(view.list()->viewport(), &event);
    EXPECT_TRUE(QToolTip::isVisible());
    const QString names = RefBadgeList::overflowToolTip(commit.refs, 4);
    EXPECT_EQ(names.split(QStringLiteral(", ")).size(), 4);
    EXPECT_TRUE(QToolTip::text().contains(names)) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

// Assistive technology reads the selected commit's row as selected, and only that row, through
// clicks, keys, searches and reloads that replace the rows.
TEST(HistoryListView, RowsReportTheirSelectedStateToAccessibility) {
    Fixture f(30);
    // The rows whose accessible cells say they are selected. Without a screen reader Qt sends no
    // change events to its cached cells, so each look starts from a fresh interface.
    auto selectedRows = [&] {
        QList<int> rows;
        if (QAccessibleInterface* stale = QAccessible::queryAccessibleInterface(f.list()))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(stale));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.list());
        QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
        EXPECT_NE(table, nullptr);
        for (int row = 0; table && row < f.rows()->rowCount(); ++row)
            if (QAccessibleInterface* cell = table->cellAt(row, 0); cell && cell->state().selected)
                rows << row;
        return rows;
    };
    f.model->setSelectedCommitHash(std::nullopt);
    EXPECT_TRUE(selectedRows().isEmpty());

    f.clickRow(5);
    ASSERT_EQ(f.selected(), f.rows()->item(5)->hash);
    EXPECT_EQ(selectedRows(), QList<int>{5});
    f.key(Qt::Key_Down);
    EXPECT_EQ(selectedRows(), QList<int>{f.rows()->rowOfHash(f.selected())});

    // A search keeps the selected commit marked in its own row; one without it marks nothing.
    f.view->searchField()->setText(f.rows()->commit(f.rows()->rowOfHash(f.selected()))->subject);
    EXPECT_EQ(selectedRows(), QList<int>{f.rows()->rowOfHash(f.selected())});
    f.view->searchField()->setText(QStringLiteral("nothing matches"));
    EXPECT_TRUE(selectedRows().isEmpty());
    f.view->searchField()->clear();
    EXPECT_EQ(selectedRows(), QList<int>{f.rows()->rowOfHash(f.selected())});

    // A new commit on top replaces the rows: the same commit stays marked, lower down.
    const int before = f.rows()->rowOfHash(f.selected());
    f.repo.commitFile(QStringLiteral("new.txt"), "new\n", QStringLiteral("Newest"));
    await(f.model->loadHistory());
    const int after = f.rows()->rowOfHash(f.selected());
    EXPECT_GT(after, before);
    EXPECT_EQ(selectedRows(), QList<int>{after});

    f.model->setSelectedCommitHash(std::nullopt);
    EXPECT_TRUE(selectedRows().isEmpty());
}

TEST(HistoryListView, ARowWithItsMenuOpenIsOutlinedWithoutBeingSelected) {
    Fixture f(3);
    f.clickRow(1);
    const QString selection = f.selected();
    const QRect target = f.list()->visualRect(f.rows()->index(2));
    const QImage before = f.list()->viewport()->grab(target).toImage();

    emit f.list()->customContextMenuRequested(target.center());
    auto* menu = qobject_cast<CommitContextMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->commit().hash, f.rows()->commit(2)->hash);
    EXPECT_EQ(f.view->delegate()->menuTargetHash(), menu->commit().hash);
    EXPECT_EQ(f.selected(), selection);
    EXPECT_NE(f.list()->viewport()->grab(target).toImage(), before);

    menu->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view->delegate()->menuTargetHash(), std::nullopt);
    EXPECT_EQ(f.list()->viewport()->grab(target).toImage(), before);
    EXPECT_EQ(f.selected(), selection);
}

TEST(HistoryListView, ShowsTheFirstRowsBeforeTheWholeHistoryIsRead) {
    TempRepo repo;
    importCommits(repo, 3000);
    auto model = RepositoryModel::create(repo.path(), std::nullopt);
    HistoryListView view(model);
    view.resize(600, 500);
    view.show();

    // Heard after the view has taken the first rows.
    int shownEarly = -1;
    bool listsWereEmpty = false;
    QObject::connect(model.get(), &RepositoryModel::historyPreviewChanged, &view, [&] {
        listsWereEmpty = model->commits().isEmpty();
        shownEarly = view.listModel()->rowCount();
    });
    // The first commit is selected with the first rows, not once git has finished.
    QStringList selections;
    bool selectedBeforeTheWhole = false;
    QObject::connect(model.get(), &RepositoryModel::selectedCommitHashChanged, &view, [&] {
        selections << model->selectedCommitHash().value_or(QString());
        const QModelIndexList marked = view.list()->selectionModel()->selectedIndexes();
        selectedBeforeTheWhole = model->commits().isEmpty() && marked.size() == 1 &&
                                 marked.first().data(HistoryListModel::HashRole) == selections.last();
    });
    int removed = 0;
    QObject::connect(view.listModel(), &QAbstractItemModel::rowsRemoved, &view, [&] { ++removed; });
    await(model->loadHistory());
    EXPECT_TRUE(listsWereEmpty);
    EXPECT_GT(shownEarly, 0);
    EXPECT_LT(shownEarly, view.listModel()->rowCount());
    EXPECT_EQ(removed, 0) << "the whole history keeps the first rows and adds the rest";
    EXPECT_TRUE(selectedBeforeTheWhole);
    EXPECT_EQ(selections, QStringList{model->commits().first().hash});

    // The same rows as a list that took the whole history at once.
    HistoryListModel whole;
    whole.setHistory(model->commits(), model->graph(), model->historyItems());
    ASSERT_EQ(view.listModel()->rowCount(), whole.rowCount());
    for (int row = 0; row < whole.rowCount(); ++row) {
        ASSERT_EQ(view.listModel()->item(row)->id(), whole.item(row)->id()) << row;
        if (const Commit* commit = whole.commit(row)) {
            EXPECT_EQ(*view.listModel()->commit(row), *commit) << row;
            EXPECT_EQ(*view.listModel()->graphRow(row), *whole.graphRow(row)) << row;
        }
    }

    // A reload over a shown history waits for the whole, so the list never empties meanwhile.
    shownEarly = -1;
    await(model->loadHistory());
    EXPECT_EQ(shownEarly, -1);
    EXPECT_EQ(removed, 0);
}

TEST(HistoryListView, TheFirstRowsOfAReplacedLoadGoWhenAnotherScopeLoads) {
    TempRepo repo;
    importCommits(repo, 3000);
    repo.git({QStringLiteral("tag"), QStringLiteral("first"), QStringLiteral("main~2999")});
    auto model = RepositoryModel::create(repo.path(), std::nullopt);
    HistoryListView view(model);
    view.resize(600, 500);
    view.show();

    // Once the first rows of all refs show, the user picks the tag.
    std::optional<QCoro::Task<>> tagLoad;
    int rowsUnderTheTag = -1;
    QObject::connect(model.get(), &RepositoryModel::historyPreviewChanged, &view, [&] {
        if (tagLoad || view.listModel()->rowCount() == 0)
            return;
        model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/tags/first")));
        tagLoad = model->loadHistory();
        rowsUnderTheTag = view.listModel()->rowCount();
    });
    QCoro::Task<> allRefs = model->loadHistory();
    ASSERT_TRUE(waitUntil([&] { return tagLoad.has_value(); }));
    EXPECT_EQ(view.scopeTitle()->text(), QStringLiteral("first"));
    EXPECT_EQ(rowsUnderTheTag, 0);

    await(std::move(allRefs));
    await(std::move(*tagLoad));
    ASSERT_EQ(model->commits().size(), 1);
    EXPECT_EQ(view.listModel()->rowCount(), 2); // its month and its commit
    EXPECT_EQ(view.listModel()->commit(1)->subject, QStringLiteral("Commit 1"));
}
