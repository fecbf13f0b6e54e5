/*
 * Builds temporary git repositories with real git commands, shows a SidebarView over them and
 * checks rows, badges, selection, menus and scrolling. A repository is prepared first and loaded
 * into a RepositoryModel; SidebarFixture then puts the view on top of it. When git changes the
 * repository later, a test awaits a reload before it reads the rows again. The selection is shared
 * between the RepositoryModel and the tree, so it is changed on one side and checked on the other.
 * Grouping of remote branches is tested without a repository, on hand-made refs.
 */
#include "app/SidebarView.h"

#include "AppTestSupport.h"
#include "app/SidebarModel.h"
#include "github/gui/GitHubAccountFooter.h"
#include "model/AppState.h"
#include "views/RefContextMenu.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

using namespace apptest;

namespace {

using RowKind = SidebarModel::RowKind;

// The parse result is dereferenced unchecked, so the name must form a valid remote branch:
// "origin/dev" becomes refs/remotes/origin/dev.
SidebarRef remoteRef(const QString& name) {
    SidebarRef ref;
    ref.ref = *GitRef::fromFullName("refs/remotes/" + name);
    return ref;
}

// Section titles, in order.
QStringList sections(const SidebarModel& model) {
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles << model.index(row, 0).data().toString();
    return titles;
}

// A missing title gives an invalid index, which Qt reads as the root. childTitles() on it would
// then list the section titles, not an empty list. The index is a plain one, so look the section
// up again after a rebuild.
QModelIndex section(const SidebarModel& model, const QString& title) {
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, 0).data().toString() == title)
            return model.index(row, 0);
    return {};
}

QStringList childTitles(const SidebarModel& model, const QModelIndex& parent) {
    QStringList titles;
    for (int row = 0; row < model.rowCount(parent); ++row)
        titles << model.index(row, 0, parent).data().toString();
    return titles;
}

// A repository with two branches, a tag, a stash, two changed files and two remotes:
// main is published to origin and one commit ahead of it; upstream has main and feature.
struct RichRepo {
    TempRepo remote{TempRepo::Kind::Bare};
    TempRepo repo;

    RichRepo() {
        commitOnce(repo);
        // The branch and the tag are made before the second commit, so both stay on the first one.
        repo.git({"branch", "feature"});
        repo.git({"tag", "v1.0"});
        // Publishing has to come before the commit "Second": that commit is what puts main one
        // ahead of origin.
        publish(repo, remote);
        repo.git({"push", "-q", "origin", "feature"});
        // Both remotes point at the same bare repository. Fetching after feature was pushed is
        // what gives upstream the same two branches as origin.
        repo.git({"remote", "add", "upstream", remote.path()});
        repo.git({"fetch", "-q", "upstream"});
        repo.commitFile("file.txt", "second\n", "Second");
        repo.write("file.txt", "stashed\n");
        repo.git({"stash", "push", "-q", "-m", "Saved"});
        // The stash push put file.txt back to "second", so it has to be changed again to count as
        // modified. new.txt is written after the stash for the same reason: both must still be in
        // the working tree.
        repo.write("file.txt", "changed\n");
        repo.write("new.txt", "untracked\n");
    }
};

struct SidebarFixture {
    // An empty optional: the sidebar is tested without a GitHub CLI. The member order matters too,
    // as destruction runs backwards: first the tester that watches the view's model, then the
    // view, then the repository model and this state, which the view was given by pointer.
    AppState appState{std::optional<GitHubCLI>()};
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<SidebarView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;

    explicit SidebarFixture(std::shared_ptr<RepositoryModel> m)
        : model(std::move(m)) {
        // Uses the member, because the parameter m has already been moved from.
        view = std::make_unique<SidebarView>(&appState, model);
        // From here on the tester checks the model's signals and indexes on each change. Fatal
        // mode aborts the run at the first inconsistency, even where a test has no expectation
        // about it.
        tester = std::make_unique<QAbstractItemModelTester>(
            view->sidebarModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The mouse tests click at positions taken from visualRect(), so the tree needs a real
        // size and has to be shown.
        view->resize(240, 600);
        view->show();
    }
    const SidebarModel& rows() const { return *view->sidebarModel(); }
};

} // namespace

TEST(Sidebar, SectionsRowsCountsAndTrackingOfARealRepository) {
    RichRepo r;
    SidebarFixture f(loadedModel(r.repo));
    const SidebarModel& rows = f.rows();

    EXPECT_EQ(sections(rows), QStringList({"Workspace", "Branches", "Remotes", "Tags"}));
    const QModelIndex workspace = section(rows, "Workspace");
    EXPECT_EQ(childTitles(rows, workspace),
              QStringList({"Working Copy", "History", "Stashes", "Pull Requests"}));
    // Reads the badge at each call, so the same lambda can check the counts again after the reload
    // below.
    auto badge = [&](int row) { return rows.index(row, 0, workspace).data(SidebarModel::BadgeCountRole); };
    EXPECT_EQ(badge(0).toInt(), 2); // file.txt modified, new.txt untracked
    // A row without a count returns an invalid value, which is different from a badge of 0.
    EXPECT_FALSE(badge(1).isValid());
    EXPECT_EQ(badge(2).toInt(), 1);
    EXPECT_FALSE(badge(3).isValid());

    const QModelIndex branches = section(rows, "Branches");
    EXPECT_EQ(childTitles(rows, branches), QStringList({"feature", "main"}));
    const QModelIndex main = rows.index(1, 0, branches);
    EXPECT_TRUE(main.data(SidebarModel::IsCurrentRole).toBool());
    EXPECT_EQ(main.data(Qt::FontRole).value<QFont>().weight(), QFont::DemiBold);
    // The bytes are UTF-8 for an upwards arrow, followed by 1 for the one commit ahead. The
    // literal is split because "\x911" would be read as one long hex escape.
    EXPECT_EQ(main.data(SidebarModel::TrackingTextRole).toString(), QString::fromUtf8("\xE2\x86\x91"
                                                                                      "1"));
    EXPECT_EQ(main.data(Qt::AccessibleDescriptionRole).toString(), "Current branch");
    const QModelIndex feature = rows.index(0, 0, branches);
    EXPECT_FALSE(feature.data(SidebarModel::IsCurrentRole).toBool());
    // feature was pushed without -u, so git recorded no upstream for it although origin has the
    // branch.
    EXPECT_EQ(feature.data(SidebarModel::TrackingTextRole).toString(), ""); // no upstream

    // Remotes: one collapsed group per remote; rows drop the remote part and are never current.
    const QModelIndex remotes = section(rows, "Remotes");
    EXPECT_EQ(childTitles(rows, remotes), QStringList({"origin", "upstream"}));
    const QModelIndex origin = rows.index(0, 0, remotes);
    EXPECT_FALSE(rows.flags(origin) & Qt::ItemIsSelectable);
    EXPECT_FALSE(f.view->treeView()->isExpanded(origin));
    EXPECT_EQ(childTitles(rows, origin), QStringList({"feature", "main"}));
    EXPECT_FALSE(rows.index(1, 0, origin).data(Qt::FontRole).isValid());
    EXPECT_EQ(rows.index(1, 0, origin).data(SidebarModel::SymbolRole).toString(), "arrow.triangle.branch");

    const QModelIndex tags = section(rows, "Tags");
    EXPECT_EQ(childTitles(rows, tags), QStringList({"v1.0"}));
    EXPECT_EQ(rows.index(0, 0, tags).data(SidebarModel::SymbolRole).toString(), "tag");
    EXPECT_NE(f.view->footer(), nullptr);

    // The counts follow the model.
    r.repo.git({"stash", "push", "-q", "-u"});
    await(f.model->reloadAll());
    // toInt() gives 0 for a missing badge as well, so this holds whether the row shows a zero or
    // nothing.
    EXPECT_EQ(badge(0).toInt(), 0);
    EXPECT_EQ(badge(2).toInt(), 2);
}

TEST(Sidebar, SectionsOnlyForWhatTheRepositoryHas) {
    // Without a commit there are no branches, remotes or tags, which leaves just the fixed
    // section.
    TempRepo fresh;
    SidebarFixture empty(loadedModel(fresh));
    EXPECT_EQ(sections(empty.rows()), QStringList({"Workspace"}));

    TempRepo local;
    commitOnce(local);
    SidebarFixture branchesOnly(loadedModel(local));
    EXPECT_EQ(sections(branchesOnly.rows()), QStringList({"Workspace", "Branches"}));
    // Once a tag appears the section is built.
    local.git({"tag", "v1"});
    // Loading the refs alone is enough to add a section; no full reload is needed.
    await(branchesOnly.model->loadRefs());
    EXPECT_EQ(sections(branchesOnly.rows()), QStringList({"Workspace", "Branches", "Tags"}));
}

TEST(Sidebar, RemoteGroupsByFirstNamePieceInLocalizedOrder) {
    auto names = [](const QList<SidebarRef>& refs) {
        QStringList list;
        for (const SidebarRef& ref : refs)
            list << ref.ref.name;
        return list;
    };
    const auto groups = SidebarModel::remoteGroups({remoteRef("upstream/main"), remoteRef("origin/main"),
                                                    remoteRef("origin/dev"), remoteRef("remote10/a"),
                                                    remoteRef("Remote2/a"), remoteRef("a/b/main")});
    QStringList order;
    for (const RemoteGroup& group : groups)
        order << group.name;
    // The order ignores case and compares digits as numbers. Plain character order would put
    // "Remote2" first and would sort a "remote10" ahead of a "remote2".
    EXPECT_EQ(order, QStringList({"a", "origin", "Remote2", "remote10", "upstream"}));
    EXPECT_EQ(names(groups[1].branches), QStringList({"origin/main", "origin/dev"})); // input order kept

    // A remote whose own name has a slash groups under its first piece; the title keeps the rest.
    EXPECT_EQ(SidebarModel::remoteBranchTitle(groups[0].branches[0], groups[0].name), "b/main");
    EXPECT_EQ(SidebarModel::remoteBranchTitle(remoteRef("origin/feature/x"), "origin"), "feature/x");

    // Empty pieces are dropped: leading and doubled slashes do not make a group of their own.
    SidebarRef odd;
    // Filled in by hand, so these odd names don't depend on what fromFullName() accepts. "/x//y"
    // has the pieces "", "x", "", "y" and goes under "x"; "//" has no piece left and goes under
    // the empty key.
    odd.ref = {"refs/remotes//x//y", "/x//y", RefKind::RemoteBranch};
    SidebarRef slashes;
    slashes.ref = {"refs/remotes///", "//", RefKind::RemoteBranch};
    const auto map = SidebarModel::groupRemoteBranches({odd, slashes});
    EXPECT_EQ(map.keys(), QStringList({"", "x"}));
}

TEST(Sidebar, SelectionIsTheModelsBothWays) {
    RichRepo r;
    SidebarFixture f(loadedModel(r.repo));
    QTreeView* tree = f.view->treeView();
    const SidebarModel& rows = f.rows();

    // Clicking a tag selects it by its full name.
    const QModelIndex tag = rows.index(0, 0, section(rows, "Tags"));
    // The click goes to the viewport, as visualRect() is in viewport coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(tag).center());
    ASSERT_TRUE(f.model->sidebarSelection().has_value());
    EXPECT_EQ(*f.model->sidebarSelection(), SidebarSelection::ref("refs/tags/v1.0"));

    // A right click opens the menu without moving the selection; a group row and blank space
    // select nothing, and the list keeps showing the model's selection.
    const QModelIndex workingCopy = rows.index(0, 0, section(rows, "Workspace"));
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, tree->visualRect(workingCopy).center());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(rows.index(0, 0, section(rows, "Remotes"))).center());
    EXPECT_EQ(*f.model->sidebarSelection(), SidebarSelection::ref("refs/tags/v1.0"));
    EXPECT_EQ(tree->selectionModel()->selectedIndexes(), QModelIndexList({tag}));
    // This point is blank only while the rows end above the bottom of the 600 pixel high window.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(100, tree->viewport()->height() - 5));
    EXPECT_EQ(*f.model->sidebarSelection(), SidebarSelection::ref("refs/tags/v1.0"));
    EXPECT_EQ(tree->selectionModel()->selectedIndexes(), QModelIndexList({tag}));

    // The model's selection shows in the list, and none clears it.
    f.model->setSidebarSelection(SidebarSelection::stashes());
    EXPECT_EQ(tree->selectionModel()->selectedIndexes(),
              QModelIndexList({rows.index(2, 0, section(rows, "Workspace"))}));
    f.model->setSidebarSelection(std::nullopt);
    EXPECT_TRUE(tree->selectionModel()->selectedIndexes().isEmpty());

    // A rebuild keeps the selection and an expanded group.
    f.model->setSidebarSelection(SidebarSelection::ref("refs/heads/feature"));
    // Only upstream is expanded; origin stays collapsed to show that a rebuild doesn't open the
    // other groups.
    tree->expand(rows.groupIndex("upstream"));
    // "another" sorts first and moves feature from row 0 to row 1. A selection restored by row
    // number would land on the wrong branch, so the check below compares the identity.
    r.repo.git({"branch", "another"});
    await(f.model->loadRefs());
    EXPECT_EQ(childTitles(rows, section(rows, "Branches")), QStringList({"another", "feature", "main"}));
    EXPECT_TRUE(tree->isExpanded(rows.groupIndex("upstream")));
    EXPECT_FALSE(tree->isExpanded(rows.groupIndex("origin")));
    const QModelIndexList selected = tree->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data(SidebarModel::IdentityRole).toString(), "refs/heads/feature");
    EXPECT_EQ(*f.model->sidebarSelection(), SidebarSelection::ref("refs/heads/feature"));
}

TEST(Sidebar, RefRowsCarryTheRefMenuAndOtherRowsNone) {
    RichRepo r;
    SidebarFixture f(loadedModel(r.repo));
    const SidebarModel& rows = f.rows();
    EXPECT_EQ(f.view->makeContextMenu(rows.index(0, 0, section(rows, "Workspace"))), nullptr);
    EXPECT_EQ(f.view->makeContextMenu(rows.groupIndex("origin")), nullptr);
    // The unique_ptr takes over the returned menu, which is deleted at the end of the test.
    std::unique_ptr<RefContextMenu> menu(
        f.view->makeContextMenu(rows.index(0, 0, rows.groupIndex("origin"))));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->item().ref.fullName, "refs/remotes/origin/feature");
}

TEST(Sidebar, TheKeyboardKeepsTheSelectedRowInSight) {
    TempRepo repo;
    commitOnce(repo);
    // Padded to two digits, "topic-00" to "topic-39". With these the list is taller than the 300
    // pixel window and has to scroll.
    for (int i = 0; i < 40; ++i)
        repo.git({"branch", QStringLiteral("topic-%1").arg(i, 2, 10, QLatin1Char('0'))});
    SidebarFixture f(loadedModel(repo));
    f.view->resize(240, 300);
    QTreeView* tree = f.view->treeView();
    tree->setFocus();
    // The whole row must lie inside the viewport; a row cut off at an edge fails. No current row
    // fails too, because its rectangle is null and contains() rejects that.
    const auto inSight = [tree] {
        const QRect row = tree->visualRect(tree->currentIndex());
        return tree->viewport()->rect().contains(row);
    };

    const QModelIndex first = f.rows().index(0, 0, section(f.rows(), "Workspace"));
    // Gives the tree a current row at the top for the keys to start from.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(first).center());
    QTest::keyClick(tree, Qt::Key_End);
    EXPECT_TRUE(inSight()) << "End";
    // Proves that the list really scrolled; if all rows fitted, the sight checks would pass
    // without testing anything.
    EXPECT_GT(tree->verticalScrollBar()->value(), 0);
    const auto endSelection = f.model->sidebarSelection();
    QTest::keyClick(tree, Qt::Key_Home);
    EXPECT_TRUE(inSight()) << "Home";
    // The selection has to move along with the current row, not just the scroll position.
    EXPECT_NE(f.model->sidebarSelection(), endSelection);
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(tree, Qt::Key_Down);
    EXPECT_TRUE(inSight()) << "Down";
    QTest::keyClick(tree, Qt::Key_PageDown);
    EXPECT_TRUE(inSight()) << "Page Down";
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_TRUE(inSight()) << "Up";

    // A click on a row that is only half in sight still does not move the list.
    const int scrolled = tree->verticalScrollBar()->value();
    const QModelIndex lastVisible = tree->indexAt(QPoint(10, tree->viewport()->height() - 3));
    // Makes sure that a row lies 3 pixels above the bottom edge, so that the click below doesn't
    // fall on blank space.
    ASSERT_TRUE(lastVisible.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(40, tree->viewport()->height() - 3));
    EXPECT_EQ(tree->verticalScrollBar()->value(), scrolled);
}
