/*
 * Checks the detail panes of commits and stashes and the parts inside them: the changed files with
 * diffs fetched on demand, the tree tab, the metadata rows with their ref badges and avatars, and
 * the message box. Tests of whole panes run on temporary git repositories, several of them through
 * a shared fixture that opens a pane on a hash and waits until its changes are there. Git works in
 * the background, so results are waited for before they are read. The metadata layout tests use
 * hand-made commits instead, set the width themselves and process events, so that the new layout
 * is in place before it is measured.
 */
#include "views/CommitDetailView.h"

#include "model/RepositoryModel.h"
#include "platform/gui/EmptyStateView.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"
#include "views/ChangedFilesModel.h"
#include "views/ChangedFilesView.h"
#include "views/CommitMessageView.h"
#include "views/CommitMetadataView.h"
#include "views/DiffFetcher.h"
#include "views/StashDetailView.h"
#include "views/TreeBrowserView.h"
#include "widgets/AvatarView.h"
#include "widgets/RefBadgeList.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using RowKind = ChangedFilesModel::RowKind;

namespace {

// An empty optional stands for a file without line counts, such as a binary one, which is
// different from a count of 0.
FileChange counted(std::optional<qint64> additions, std::optional<qint64> deletions) {
    FileChange change;
    change.path = u"f"_s;
    change.additions = additions;
    change.deletions = deletions;
    return change;
}

// Picks which of the two pane classes the fixture below creates.
enum class Subject { Commit, Stash };

// A view on a commit of the repository, shown, with a tester on its files model; waits until
// the commit and its changes have loaded (or failed).
struct Shown {
    // Members are destroyed from last to first, so the tester goes before the view that provides
    // its files model, and the view goes before this reference to the repository model.
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<CommitPane> view;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QStringList selected;

    // Without withSelection the callback stays empty, and the pane is offered no way to select a
    // parent; a stash pane is not given one in any case. The callback holds the address of this
    // object, so a Shown must stay where it was built.
    Shown(const TempRepo& repo, const QString& hash, bool withSelection = true,
          Subject subject = Subject::Commit) {
        model = RepositoryModel::create(repo.path());
        std::function<void(const QString&)> onSelect;
        if (withSelection)
            onSelect = [this](const QString& parent) { selected << parent; };
        if (subject == Subject::Stash)
            view = std::make_unique<StashDetailView>(model, hash);
        else
            view = std::make_unique<CommitDetailView>(model, hash, onSelect);
        // Attached before the wait below lets the first load arrive, so the rows inserted by that
        // load are checked too. In fatal mode an inconsistent row signal ends the test run.
        tester = std::make_unique<QAbstractItemModelTester>(
            view->filesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        view->resize(900, 700);
        view->show();
        EXPECT_TRUE(
            waitUntil([this] { return view->errorMessage() || (view->commit() && loadedChanges()); }));
    }

    // Takes the summary's change from its text for an empty list as the sign that the files have
    // arrived. A commit without changes keeps that text, so the constructor's wait cannot succeed
    // for it and its test builds a view of its own.
    bool loadedChanges() const { return view->summaryLabel()->text() != CommitDetailView::summaryText({}); }
    ChangedFilesModel* files() const { return view->filesModel(); }
    // Gives each file as its status word, a space and its path, in the order of the rows.
    QStringList paths() const {
        QStringList list;
        for (const FileChange& change : files()->changes())
            list << ChangedFilesModel::statusWord(change.status) + u' ' + change.path;
        return list;
    }
    // The diff lines of a file, expanded and loaded.
    QStringList diffLines(int file) {
        // Expanding is what asks for the diff, and the answer comes later, hence the wait. A file
        // that is already expanded is left as it is.
        if (!files()->isExpanded(file))
            files()->setExpanded(file, true);
        EXPECT_TRUE(waitUntil([&] { return files()->hasDiff(file); }));
        QStringList texts;
        // A file's header is its first row and rowsOfFile counts it, so with the header at row 0
        // and 5 rows in all the content is in rows 1 to 4. Hunk headers are left out, as are rows
        // that hold no diff line.
        for (int row = files()->headerRow(file) + 1;
             row < files()->headerRow(file) + files()->rowsOfFile(file); ++row)
            if (const DiffLine* line = files()->line(row); line && line->kind != DiffLine::Kind::Hunk)
                texts << files()->index(row).data().toString();
        return texts;
    }
    // The click goes to the middle of the row in viewport coordinates, so the header has to be in
    // sight. Each click toggles the file: a second one collapses it again.
    void clickHeader(int file) {
        ChangedFilesView* list = view->changesetView();
        const QRect rect = list->visualRect(files()->index(files()->headerRow(file)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
    }
};

// Numbered from 0, so no two lines of a file are alike; each ends in a newline, and git therefore
// counts exactly count lines.
QString lines(int count) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += u"line %1\n"_s.arg(i);
    return text;
}

} // namespace

TEST(CommitDetailView, SummaryText) {
    // Missing counts add nothing: 10, 3 and none make 13 additions, and 0, 1 and none make 1
    // deletion, in the singular. Zero takes the plural, and thousands get no separator.
    const std::pair<QList<FileChange>, QString> cases[] = {
        {{}, u"Showing 0 changed files with 0 additions and 0 deletions"_s},
        {{counted(1, 1)}, u"Showing 1 changed file with 1 addition and 1 deletion"_s},
        {{counted({}, {}), counted({}, {})}, u"Showing 2 changed files with 0 additions and 0 deletions"_s},
        {{counted(10, 0), counted(3, 1), counted({}, {})},
         u"Showing 3 changed files with 13 additions and 1 deletion"_s},
        {{counted(1000, 2000)}, u"Showing 1 changed file with 1000 additions and 2000 deletions"_s},
    };
    for (const auto& [changes, text] : cases)
        EXPECT_EQ(CommitDetailView::summaryText(changes), text);
}

TEST(CommitDetailView, ShowsTheCommitItsSummaryAndRowsFromGit) {
    TempRepo repo;
    repo.commitFile(u"a.txt"_s, "one\ntwo\n", u"First"_s);
    repo.write(u"a.txt"_s, "one\nTWO\n");
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. The same zeros make git treat the file as binary.
    repo.write(u"logo.png"_s, QByteArray("\x89PNG\0\0\x01", 7));
    const QString hash = repo.commit(u"Second\n\nWith a body\nof two lines."_s);

    Shown shown(repo, hash);
    CommitPane& view = *shown.view;
    ASSERT_FALSE(view.errorMessage());
    EXPECT_EQ(view.hashLabel()->text(), hash.left(8));
    EXPECT_EQ(view.currentContent(), view.changesetView());
    EXPECT_EQ(view.messageView()->message(), u"Second\n\nWith a body\nof two lines."_s);
    // The binary file adds no counts.
    EXPECT_EQ(view.summaryLabel()->text(), u"Showing 2 changed files with 1 addition and 1 deletion"_s);
    ASSERT_EQ(shown.files()->fileCount(), 2);
    EXPECT_EQ(shown.files()->index(0).data().toString(), u"a.txt"_s);
    EXPECT_EQ(ChangedFilesModel::countTexts(shown.files()->change(1)), std::nullopt);
    // Showing a commit fetches no diff.
    EXPECT_EQ(view.diffFetcher()->started(), 0);
    EXPECT_EQ(view.expandAllButton()->text(), u"Expand All"_s);
    EXPECT_TRUE(view.expandAllButton()->isEnabled());

    shown.clickHeader(0);
    ASSERT_TRUE(waitUntil([&] { return shown.files()->hasDiff(0); }));
    QStringList texts;
    for (int row = 1; row < shown.files()->rowsOfFile(0); ++row)
        texts << shown.files()->index(row).data().toString();
    // The hunk header is a row of its own. The removed "two" comes before the added "TWO", and
    // neither text has a sign in front, so what kind of line it is has to be read from the line
    // itself.
    EXPECT_EQ(texts, QStringList({u"@@ -1,2 +1,2 @@"_s, u"one"_s, u"two"_s, u"TWO"_s}));
    // One of the two files is still collapsed, and the button offers to collapse only when every
    // file is expanded.
    EXPECT_EQ(view.expandAllButton()->text(), u"Expand All"_s);

    // Expanding the last one by hand makes "Collapse All"; collapsing one undoes it.
    shown.clickHeader(1);
    EXPECT_EQ(view.expandAllButton()->text(), u"Collapse All"_s);
    ASSERT_TRUE(waitUntil([&] { return shown.files()->hasDiff(1); }));
    EXPECT_EQ(shown.files()->rowKind(shown.files()->headerRow(1) + 1),
              RowKind::Line); // "Binary files … differ"
    shown.clickHeader(0);
    EXPECT_EQ(view.expandAllButton()->text(), u"Expand All"_s);
    // The second file is still expanded, so this click adds just the first one; the next click
    // then collapses both.
    view.expandAllButton()->click();
    EXPECT_TRUE(view.allExpanded());
    view.expandAllButton()->click();
    EXPECT_EQ(shown.files()->expandedCount(), 0);
    // One fetch for each file, although the first was collapsed and expanded again in between: a
    // collapsed file keeps its diff.
    EXPECT_EQ(view.diffFetcher()->started(), 2);
}

// Expanding is a mark on each file and can cover all 3000 at once, while the diffs are fetched for
// the rows in sight. This keeps the number of git processes independent of the size of the commit.
TEST(CommitDetailView, ExpandAllOnAHugeCommitRunsOnlyAFewGits) {
    TempRepo repo;
    repo.commitFile(u"README"_s, "x\n", u"First"_s);
    for (int i = 0; i < 3000; ++i)
        repo.write(u"files/f%1.txt"_s.arg(i), lines(3).toUtf8());
    const QString hash = repo.commit(u"Many"_s);
    Shown shown(repo, hash);
    ASSERT_EQ(shown.files()->fileCount(), 3000);
    EXPECT_EQ(shown.view->summaryLabel()->text(),
              u"Showing 3000 changed files with 9000 additions and 0 deletions"_s);

    shown.view->expandAllButton()->click();
    EXPECT_EQ(shown.view->expandAllButton()->text(), u"Collapse All"_s);
    EXPECT_LE(shown.view->diffFetcher()->running(), DiffFetcher::maxRunning);
    // Both conditions are needed: the number of running fetches is also 0 before the first one
    // starts, and the first diff can arrive while others are still on their way.
    ASSERT_TRUE(
        waitUntil([&] { return shown.files()->hasDiff(0) && shown.view->diffFetcher()->running() == 0; }));
    // Only the files in sight were fetched, never more than four at once.
    EXPECT_LE(shown.view->diffFetcher()->mostRunning(), DiffFetcher::maxRunning);
    EXPECT_GT(shown.view->diffFetcher()->started(), 0);
    // The bound leaves room for different row heights and for rows that come into sight while the
    // list is still growing; it only has to be far below 3000.
    EXPECT_LT(shown.view->diffFetcher()->started(), 40);
    EXPECT_FALSE(shown.files()->hasDiff(2999));
}

TEST(CommitDetailView, ARenameAndAModeChangeShowNoContentChanges) {
    TempRepo repo;
    repo.write(u"old/name.txt"_s, lines(20).toUtf8());
    repo.write(u"tool.sh"_s, "echo hi\n");
    repo.commit(u"First"_s);
    // The same 20 lines disappear at one path and appear at another, which git reports as a rename
    // instead of a deletion and an addition.
    repo.remove(u"old/name.txt"_s);
    repo.write(u"new/name.txt"_s, lines(20).toUtf8());
    repo.git({u"add"_s, u"-A"_s});
    // Sets the executable bit in the index alone, so it works on file systems that have no such
    // bit. It has to follow the add, which would otherwise record the mode of the file on disk,
    // and the plain commit then takes the index as it stands.
    repo.git({u"update-index"_s, u"--chmod=+x"_s, u"tool.sh"_s});
    repo.git({u"commit"_s, u"-q"_s, u"-m"_s, u"Move"_s});
    Shown shown(repo, repo.head());
    ASSERT_EQ(shown.files()->fileCount(), 2);
    const FileChange& renamed = shown.files()->change(0);
    EXPECT_EQ(renamed.status, ChangeStatus::Renamed);
    EXPECT_EQ(shown.files()->index(0).data().toString(), u"old/name.txt \u2192 new/name.txt"_s);
    // A rename has counts, both of them 0, whereas a binary file has none. The deletions are
    // written with the minus sign U+2212, not with a hyphen.
    EXPECT_EQ(ChangedFilesModel::countTexts(renamed), std::make_pair(u"+0"_s, u"\u22120"_s));
    shown.view->toggleAll();
    ASSERT_TRUE(waitUntil([&] { return shown.files()->hasDiff(0) && shown.files()->hasDiff(1); }));
    // A pure rename and a mode change have nothing but file-header lines.
    for (int file = 0; file < 2; ++file) {
        // The header and one row that says there is nothing to show. An expanded file is thus not
        // left without a row below it.
        ASSERT_EQ(shown.files()->rowsOfFile(file), 2);
        const QModelIndex row = shown.files()->index(shown.files()->headerRow(file) + 1);
        EXPECT_EQ(shown.files()->rowKind(row.row()), RowKind::NoContent);
        EXPECT_EQ(row.data().toString(), u"No content changes"_s);
    }
}

TEST(CommitDetailView, ACommitWithoutChangesHasNothingToExpand) {
    TempRepo repo;
    repo.commitFile(u"a.txt"_s, "a\n", u"First"_s);
    repo.git({u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s, u"Empty"_s});
    const QString hash = repo.head();
    auto model = RepositoryModel::create(repo.path());
    CommitDetailView view(model, hash);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.commit().has_value(); }));
    // The summary of an empty commit reads the same before and after its changes are loaded, so no
    // condition can tell when they are there; a fixed spin gives them time.
    spinFor(100);
    EXPECT_EQ(view.summaryLabel()->text(), u"Showing 0 changed files with 0 additions and 0 deletions"_s);
    EXPECT_FALSE(view.expandAllButton()->isEnabled());
    // Disabled, it is drawn dimmed, not in the link colour.
    const QPalette palette = view.expandAllButton()->palette();
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText), palette.color(QPalette::Link));
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), palette.color(QPalette::Link));
    EXPECT_EQ(view.filesModel()->rowCount(), 0);
}

TEST(CommitDetailView, TreeAndBackReloadsTheExpandedRows) {
    TempRepo repo;
    repo.commitFile(u"a.txt"_s, "a\n", u"First"_s);
    repo.write(u"a.txt"_s, "b\n");
    repo.write(u"b.txt"_s, "b\n");
    const QString hash = repo.commit(u"Second"_s);
    Shown shown(repo, hash);
    CommitPane& view = *shown.view;
    shown.clickHeader(1);
    ASSERT_TRUE(waitUntil([&] { return shown.files()->hasDiff(1); }));

    // Switching to the tree replaces the file list as the pane's content. The browser exists while
    // its tab is chosen and is gone after the way back, so a pointer to it must not be kept across
    // a switch.
    view.tabButton(CommitDetailView::Tab::Tree)->click();
    EXPECT_EQ(view.tab(), CommitDetailView::Tab::Tree);
    ASSERT_NE(view.treeBrowser(), nullptr);
    EXPECT_EQ(view.currentContent(), view.treeBrowser());
    EXPECT_EQ(view.treeBrowser()->hash(), hash);

    view.tabButton(CommitDetailView::Tab::Changeset)->click();
    EXPECT_EQ(view.currentContent(), view.changesetView());
    EXPECT_EQ(view.treeBrowser(), nullptr);
    EXPECT_TRUE(shown.files()->isExpanded(1));
    EXPECT_FALSE(shown.files()->isExpanded(0));
    ASSERT_TRUE(waitUntil([&] { return shown.files()->hasDiff(1); }));
    // One fetch for the first expansion and one after the return: the expanded state outlives the
    // switch, the diff does not. The first file, which stayed collapsed, was not fetched at all.
    EXPECT_EQ(view.diffFetcher()->started(), 2);
}

TEST(CommitDetailView, AFailureShowsInPlaceOfTheContent) {
    TempRepo repo;
    repo.commitFile(u"a.txt"_s, "a\n", u"First"_s);
    // A well-formed hash that names no object in this repository, so it is git's lookup that
    // fails.
    Shown shown(repo, u"0123456789abcdef0123456789abcdef01234567"_s);
    EXPECT_FALSE(shown.view->commit());
    ASSERT_TRUE(shown.view->errorMessage());
    EXPECT_EQ(shown.view->currentContent(), shown.view->errorView());
    EXPECT_EQ(shown.view->errorView()->title(), u"Unable to Load Commit"_s);
    EXPECT_EQ(shown.view->errorView()->description(), *shown.view->errorMessage());
    EXPECT_FALSE(shown.view->errorMessage()->isEmpty());
    // The header keeps the hash; the picker stays usable, the error stays.
    EXPECT_EQ(shown.view->hashLabel()->text(), u"01234567"_s);
    shown.view->tabButton(CommitDetailView::Tab::Tree)->click();
    EXPECT_EQ(shown.view->currentContent(), shown.view->errorView());
}

TEST(CommitDetailView, ParentLinksSelectOnlyWhereSelectingIsOffered) {
    TempRepo repo;
    const QString first = repo.commitFile(u"a.txt"_s, "a\n", u"First"_s);
    const QString second = repo.commitFile(u"a.txt"_s, "b\n", u"Second"_s);
    {
        // The inner scope closes this pane before the second one opens on the same commit.
        Shown shown(repo, second);
        ASSERT_NE(shown.view->metadataView(), nullptr);
        ASSERT_EQ(shown.view->metadataView()->parentButtons().size(), 1);
        shown.view->metadataView()->parentButtons().at(0)->click();
        // The callback receives the parent's full hash, not a shortened one.
        EXPECT_EQ(shown.selected, QStringList{first});
    }
    // An ordinary commit again, in spite of the variable's name; what differs is the missing
    // callback.
    Shown stash(repo, second, false);
    ASSERT_EQ(stash.view->metadataView()->parentButtons().size(), 1);
    QAbstractButton* link = stash.view->metadataView()->parentButtons().at(0);
    EXPECT_TRUE(link->isEnabled());
    link->click(); // does nothing, and does not crash
    EXPECT_TRUE(stash.selected.isEmpty());
}

// The refs of a commit as the metadata shows them, and whether its Refs row is there.
QStringList shownRefs(const CommitDetailView& view) {
    // Besides returning the names, this checks that the Refs row and the badge list are there
    // exactly when there are refs, so each caller tests the three together.
    QStringList names;
    for (const GitRef& ref : view.metadataView()->refs())
        names << ref.name;
    bool row = false;
    for (const auto& [label, text] : view.metadataView()->rows())
        row = row || label == u"Refs"_s;
    EXPECT_EQ(row, !names.isEmpty()) << names.join(u", "_s).toStdString();
    auto* badges = view.metadataView()->findChild<RefBadgeList*>();
    // isVisibleTo asks whether the badges would show if the metadata did. It therefore works for
    // panes that a test has not shown, where isVisible would be false.
    EXPECT_EQ(badges && badges->isVisibleTo(view.metadataView()), !names.isEmpty());
    return names;
}

// After a fetch moves a remote branch or a branch is made elsewhere, the detail's refs are those of
// the reloaded history, as the list row shows them; the Refs row comes and goes with them.
TEST(CommitDetailView, TheRefsFollowEachReloadOfTheHistory) {
    TempRepo repo;
    const QString first = repo.commitFile(u"a.txt"_s, "a\n", u"First"_s);
    const QString second = repo.commitFile(u"a.txt"_s, "b\n", u"Second"_s);
    // Writes the remote-tracking ref directly, so no remote has to exist and no fetch has to run.
    repo.git({u"update-ref"_s, u"refs/remotes/origin/main"_s, second});
    auto model = RepositoryModel::create(repo.path());
    await(model->reloadAll());
    // Two panes on one model, on the newer and the older commit, so that a ref moved from one to
    // the other must leave the first and appear in the second.
    CommitDetailView tip(model, second);
    CommitDetailView parent(model, first);
    ASSERT_TRUE(waitUntil([&] { return tip.metadataView() && parent.metadataView(); }));
    EXPECT_EQ(shownRefs(tip), QStringList({u"HEAD"_s, u"main"_s, u"origin/main"_s}));
    EXPECT_TRUE(shownRefs(parent).isEmpty());

    // The remote branch goes back to the older commit while a new local branch appears on the
    // newer one.
    repo.git({u"update-ref"_s, u"refs/remotes/origin/main"_s, first});
    repo.git({u"branch"_s, u"feature"_s, second});
    await(model->loadRefs());
    await(model->loadHistory());
    // Right after the awaited reload, without a further wait: both commits are in the loaded
    // history, so their refs come from there.
    EXPECT_EQ(shownRefs(tip), QStringList({u"HEAD"_s, u"main"_s, u"feature"_s}));
    EXPECT_EQ(shownRefs(parent), QStringList{u"origin/main"_s});
    EXPECT_EQ(tip.commit()->refs, tip.metadataView()->refs());
}

// A commit the loaded history does not hold (a reset left it, a stash, past the history's limit):
// its refs are read again from git at each reload.
TEST(CommitDetailView, TheRefsOfACommitOutsideTheHistoryAreReadAgain) {
    TempRepo repo;
    repo.commitFile(u"a.txt"_s, "a\n", u"First"_s);
    const QString second = repo.commitFile(u"a.txt"_s, "b\n", u"Second"_s);
    repo.git({u"tag"_s, u"kept"_s, second});
    auto model = RepositoryModel::create(repo.path());
    await(model->reloadAll());
    CommitDetailView view(model, second);
    ASSERT_TRUE(waitUntil([&] { return view.metadataView() != nullptr; }));
    EXPECT_EQ(shownRefs(view), QStringList({u"HEAD"_s, u"main"_s, u"kept"_s}));

    // The tag goes as well as the branch, so that after the reset no ref names the commit and the
    // expected list is empty.
    repo.git({u"tag"_s, u"-d"_s, u"kept"_s});
    repo.git({u"reset"_s, u"-q"_s, u"--hard"_s, u"HEAD~1"_s});
    await(model->reloadAll());
    // The premise of the test: the reload has dropped the commit, so the pane cannot take its refs
    // from the history.
    ASSERT_EQ(std::count_if(model->commits().begin(), model->commits().end(),
                            [&](const Commit& c) { return c.hash == second; }),
              0);
    // Here the answer comes from a git run of its own that may end after the reload, hence the
    // wait.
    EXPECT_TRUE(waitUntil([&] { return view.metadataView()->refs().isEmpty(); }));
    EXPECT_TRUE(shownRefs(view).isEmpty());
}

TEST(StashDetailView, AStashListsItsUntrackedFilesAsAddedFiles) {
    TempRepo repo;
    repo.commitFile(u"a.txt"_s, "a\n", u"First"_s);
    repo.write(u"a.txt"_s, "A\n");
    repo.write(u"new.txt"_s, "fresh\nlines\n");
    repo.write(u"dir/more.txt"_s, "more\n");
    repo.git({u"stash"_s, u"push"_s, u"-q"_s, u"--include-untracked"_s});
    const QString stash = repo.git({u"rev-parse"_s, u"stash@{0}"_s}).trimmed();
    const QStringList parents = repo.git({u"log"_s, u"-1"_s, u"--format=%P"_s, stash}).trimmed().split(u' ');
    // Such a stash is a commit with three parents: the commit it was made on, the saved index and
    // a commit that holds the untracked files.
    ASSERT_EQ(parents.size(), 3);

    Shown shown(repo, stash, false, Subject::Stash);
    ASSERT_FALSE(shown.view->errorMessage());
    const QString modified = ChangedFilesModel::statusWord(ChangeStatus::Modified);
    const QString added = ChangedFilesModel::statusWord(ChangeStatus::Added);
    EXPECT_EQ(shown.paths(),
              QStringList({modified + u" a.txt"_s, added + u" dir/more.txt"_s, added + u" new.txt"_s}));
    // a.txt adds 1 line and removes 1, dir/more.txt adds 1 and new.txt adds 2, which makes 4
    // additions and 1 deletion.
    EXPECT_EQ(shown.view->summaryLabel()->text(),
              u"Showing 3 changed files with 4 additions and 1 deletion"_s);
    // The tracked change against the stash's base, an untracked file against nothing.
    EXPECT_EQ(shown.diffLines(0), QStringList({u"a"_s, u"A"_s}));
    EXPECT_EQ(shown.diffLines(2), QStringList({u"fresh"_s, u"lines"_s}));
    // The header is followed by the hunk line, so the second row after the header is "fresh", the
    // first added line.
    EXPECT_EQ(shown.files()->line(shown.files()->headerRow(2) + 2)->kind, DiffLine::Kind::Addition);

    // Only the first parent is shown as a hash; the other two by what they hold.
    CommitMetadataView* metadata = shown.view->metadataView();
    ASSERT_EQ(metadata->parentButtons().size(), 1);
    EXPECT_EQ(metadata->parentButtons().at(0)->text(), parents.at(0));
    const auto rows = metadata->rows();
    EXPECT_TRUE(rows.contains(std::pair(u"Index"_s, u"Saved with the stash"_s)));
    EXPECT_TRUE(
        rows.contains(std::pair(u"Untracked Files"_s, u"Saved with the stash, listed as added files"_s)));
    // Goes through every row, so that the hashes of the index and untracked commits cannot turn up
    // under another label.
    for (const auto& [label, text] : rows)
        EXPECT_FALSE(text.contains(parents.at(1)) || text.contains(parents.at(2))) << label.toStdString();

    // Without untracked files a stash shows its tracked changes and no such row.
    repo.git({u"stash"_s, u"drop"_s, u"-q"_s});
    repo.write(u"a.txt"_s, "B\n");
    repo.git({u"stash"_s, u"push"_s, u"-q"_s});
    Shown plain(repo, repo.git({u"rev-parse"_s, u"stash@{0}"_s}).trimmed(), false, Subject::Stash);
    EXPECT_EQ(plain.paths(), QStringList{modified + u" a.txt"_s});
    const auto plainRows = plain.view->metadataView()->rows();
    EXPECT_TRUE(plainRows.contains(std::pair(u"Index"_s, u"Saved with the stash"_s)));
    EXPECT_FALSE(std::any_of(plainRows.cbegin(), plainRows.cend(),
                             [](const auto& row) { return row.first == u"Untracked Files"_s; }));

    // Asked to include untracked files where there are none, git still saves an empty commit
    // for them: the stash shows only its deletion, and no such row.
    repo.git({u"stash"_s, u"drop"_s, u"-q"_s});
    QFile::remove(repo.path() + u"/a.txt"_s);
    repo.git({u"stash"_s, u"push"_s, u"-q"_s, u"--include-untracked"_s});
    const QString deletion = repo.git({u"rev-parse"_s, u"stash@{0}"_s}).trimmed();
    ASSERT_EQ(repo.git({u"log"_s, u"-1"_s, u"--format=%P"_s, deletion}).trimmed().split(u' ').size(), 3);
    Shown deleted(repo, deletion, false, Subject::Stash);
    EXPECT_EQ(deleted.paths(),
              QStringList{ChangedFilesModel::statusWord(ChangeStatus::Deleted) + u" a.txt"_s});
    const auto deletedRows = deleted.view->metadataView()->rows();
    EXPECT_TRUE(deletedRows.contains(std::pair(u"Index"_s, u"Saved with the stash"_s)));
    EXPECT_FALSE(std::any_of(deletedRows.cbegin(), deletedRows.cend(),
                             [](const auto& row) { return row.first == u"Untracked Files"_s; }));
    // The rows are what the view reports; this looks at the labels themselves, because a label may
    // exist and be hidden.
    const QList<QLabel*> labels = deleted.view->metadataView()->findChildren<QLabel*>();
    EXPECT_FALSE(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
        return label->isVisibleTo(label->window()) && label->text() == u"Untracked Files"_s;
    }));
}

TEST(CommitDetailView, AViewClosedWhileGitRunsIsLeftAlone) {
    TempRepo repo;
    const QString hash = repo.commitFile(u"a.txt"_s, "a\n", u"First"_s);
    auto model = RepositoryModel::create(repo.path());
    // Each view is deleted right after it is shown, without a wait for the loads it started. There
    // is nothing to compare: the test passes when the late results do not reach into a deleted
    // view.
    for (int i = 0; i < 3; ++i) {
        auto* view = new CommitDetailView(model, hash);
        view->show();
        delete view;
    }
    // The loads finish after their views are gone.
    spinFor(300);
}

TEST(CommitMetadataView, RowsAndAvatars) {
    TempRepo repo;
    const QString root = repo.commitFile(u"a.txt"_s, "a\n", u"Root"_s);
    // Both branches get a commit after the root, so the merge has two real parents: the tip of
    // main first, since main is checked out, then the side branch.
    repo.git({u"switch"_s, u"-q"_s, u"-c"_s, u"side"_s});
    const QString side = repo.commitFile(u"b.txt"_s, "b\n", u"Side"_s);
    repo.git({u"switch"_s, u"-q"_s, u"main"_s});
    const QString mainTip = repo.commitFile(u"c.txt"_s, "c\n", u"Main"_s);
    repo.git({u"merge"_s, u"-q"_s, u"--no-ff"_s, u"-m"_s, u"Merge"_s, u"side"_s});
    const QString merge = repo.head();
    for (int i = 0; i < 10; ++i)
        repo.git({u"tag"_s, u"v%1"_s.arg(i), merge});
    auto model = RepositoryModel::create(repo.path());

    const Commit rootCommit = await(model->loadCommit(root));
    CommitMetadataView rootView(rootCommit, {});
    QStringList labels;
    for (const auto& [label, text] : rootView.rows())
        labels << label;
    // A root commit has no parent row, and as no branch or tag points at this one, there is no
    // Refs row either.
    EXPECT_EQ(labels, QStringList({u"Author"_s, u"Author Date"_s, u"Committer"_s, u"Committer Date"_s,
                                   u"Commit Hash"_s, u"Tree Hash"_s}));
    EXPECT_EQ(rootView.rows().at(0).second,
              rootCommit.authorName + u" <"_s + rootCommit.authorEmail + u">"_s);
    EXPECT_EQ(rootView.rows().at(4).second, root);
    EXPECT_EQ(rootView.rows().at(5).second, rootCommit.treeHash);

    const Commit mergeCommit = await(model->loadCommit(merge));
    CommitMetadataView mergeView(mergeCommit, {});
    labels.clear();
    QStringList parents;
    for (const auto& [label, text] : mergeView.rows()) {
        labels << label;
        if (label == u"Parent Hash"_s)
            parents << text;
    }
    // The refs come right after the four author and committer rows and before the hashes.
    EXPECT_EQ(labels.indexOf(u"Refs"_s), 4);
    // One row per parent under the same label, in git's order: the branch merged into comes first.
    EXPECT_EQ(parents, QStringList({mainTip, side}));
    QList<QAbstractButton*> links;
    for (LinkButton* link : mergeView.parentButtons())
        links << link;
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.at(0)->text(), mainTip);
    EXPECT_EQ(links.at(0)->toolTip(), u"Show parent commit"_s);
    auto* badges = mergeView.findChild<RefBadgeList*>();
    ASSERT_NE(badges, nullptr);
    // The merge commit has 12 refs, so the limit of 8 leaves the 4 that the overflow text stands
    // for.
    EXPECT_EQ(badges->limit(), 8);
    EXPECT_EQ(RefBadgeList::overflowText(mergeCommit.refs, 8), u"+4"_s); // HEAD, main and ten tags

    // Different e-mails, even only by case: the committer's avatar first, then the author's.
    Commit people = rootCommit;
    people.authorName = u"Ada"_s;
    people.authorEmail = u"ada@example.com"_s;
    people.committerName = u"Ada"_s;
    people.committerEmail = u"Ada@example.com"_s;
    CommitMetadataView twoAvatars(people, {});
    ASSERT_EQ(twoAvatars.avatars().size(), 2);
    EXPECT_EQ(twoAvatars.avatars().at(0)->email(), u"Ada@example.com"_s);
    EXPECT_EQ(twoAvatars.avatars().at(1)->email(), u"ada@example.com"_s);
    // Same e-mail under another name: the author's avatar alone.
    people.committerEmail = people.authorEmail;
    people.committerName = u"Someone Else"_s;
    EXPECT_EQ(CommitMetadataView(people, {}).avatars().size(), 1);
}

// In a narrow detail column the ref badges give way before the row labels: no label is cut.
TEST(CommitMetadataView, ANarrowColumnShortensTheBadgesNotTheLabels) {
    Commit commit;
    commit.hash = QString(40, u'a');
    commit.treeHash = QString(40, u'b');
    commit.parents = {QString(40, u'c')};
    commit.authorName = commit.committerName = u"QA Four"_s;
    commit.authorEmail = commit.committerEmail = u"qa@example.com"_s;
    commit.authorDate = commit.committerDate = QDateTime::currentDateTimeUtc();
    commit.refs = {*GitRef::fromFullName(u"refs/heads/feature"_s), *GitRef::fromFullName(u"refs/tags/v1.0"_s),
                   *GitRef::fromFullName(u"refs/heads/a-rather-long-branch-name"_s)};
    QWidget column;
    // The column owns the view as its Qt parent and deletes it. It has no layout, so the sizes set
    // by the test are not overridden.
    auto& view = *new CommitMetadataView(commit, {}, &column);
    column.show();
    QList<QLabel*> titles;
    int titleWidth = 0;
    for (QLabel* label : view.findChildren<QLabel*>())
        if (label->text() == u"Committer Date"_s || label->text() == u"Refs"_s) {
            titles << label;
            // The wider of the two labels decides the width of the label column, and with it the
            // width given to the view below.
            titleWidth = qMax(titleWidth, label->sizeHint().width());
        }
    // The loop over the labels further down would pass without checking anything if none had been
    // found.
    ASSERT_EQ(titles.size(), 2);
    auto* badges = view.findChild<RefBadgeList*>();
    ASSERT_NE(badges, nullptr);
    // Room for the labels and the elided values, but not for every badge (the avatar gives way).
    view.setGeometry(0, 0, titleWidth + 10 + 40, view.sizeHint().height());
    // A new size takes effect on the children when the layout handles its event, so measuring
    // before this would give old widths.
    QApplication::processEvents();
    for (QLabel* title : titles)
        EXPECT_GE(title->width(), title->sizeHint().width()) << title->text().toStdString();
    // Shows that the badges did give way at this width; without it the test could pass in a column
    // with room for everything.
    EXPECT_LT(badges->width(), badges->sizeHint().width());
    EXPECT_LE(badges->geometry().right(), view.width());
}

// Hashes are cut last: the avatars give way first, the committer's before the author's.
TEST(CommitMetadataView, TheAvatarsGiveWayBeforeTheHashes) {
    Commit commit;
    commit.hash = u"0123456789abcdef0123456789abcdef01234567"_s;
    commit.treeHash = u"89abcdef0123456789abcdef0123456789abcdef"_s;
    commit.parents = {u"fedcba9876543210fedcba9876543210fedcba98"_s};
    commit.authorName = u"Ada Lovelace"_s;
    commit.authorEmail = u"ada@example.com"_s;
    commit.committerName = u"Charles Babbage"_s;
    commit.committerEmail = u"charles@example.com"_s;
    commit.authorDate = commit.committerDate = QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
    QWidget column;
    auto& view = *new CommitMetadataView(commit, {}, &column);
    column.show();
    // Looks the label up by its full text, because the text on screen may be cut. It returns null
    // for a value that has no such label, and the callers below use the result unchecked, so they
    // must pass a value of this commit.
    auto valueLabel = [&](const QString& text) -> ElidedLabel* {
        for (ElidedLabel* label : view.findChildren<ElidedLabel*>())
            if (label->fullText() == text)
                return label;
        return nullptr;
    };
    // The commit and tree hashes are whole when the label's text is not shortened. The parent is a
    // button, so it is judged by having at least the width it asks for.
    auto hashesWhole = [&] {
        return valueLabel(commit.hash)->text() == commit.hash &&
               valueLabel(commit.treeHash)->text() == commit.treeHash &&
               view.parentButtons().first()->width() >= view.parentButtons().first()->sizeHint().width();
    };
    // Hidden avatars stay in the view's list, so they are filtered by visibility; the order is the
    // view's own, with the committer first.
    auto shownAvatars = [&] {
        QStringList emails;
        for (AvatarView* avatar : view.avatars())
            if (avatar->isVisibleTo(&view))
                emails << avatar->email();
        return emails;
    };
    // Taken before the first resize, as the width at which nothing has to give way; the last step
    // goes back to it.
    const int natural = view.sizeHint().width();
    const int avatar = CommitMetadataView::avatarSize;
    // Avatars overlap, so a second one adds its size less the overlap to the width. The loop below
    // stops one pixel short of the room for two, and taking off that difference then leaves one
    // pixel too few for a single one.
    const int overlap = CommitMetadataView::avatarOverlap;
    // The hashes and one avatar fit, two do not.
    int width = natural;
    // Narrows the view pixel by pixel until an avatar disappears, with the hashes whole at each
    // width before that. The break leaves width at the first value that shows fewer than two, and
    // the next steps start from there.
    while (width > 0) {
        view.setGeometry(0, 0, width, view.sizeHint().height());
        QApplication::processEvents();
        if (shownAvatars().size() < 2)
            break;
        ASSERT_TRUE(hashesWhole()) << width;
        --width;
    }
    EXPECT_EQ(shownAvatars(), QStringList{u"ada@example.com"_s});
    EXPECT_TRUE(hashesWhole());
    // The author's line fits whole beside the avatar that is left, so hiding the committer's was
    // enough at this width.
    EXPECT_EQ(valueLabel(u"Ada Lovelace <ada@example.com>"_s)->text(), u"Ada Lovelace <ada@example.com>"_s);
    // Narrower still: the author's avatar goes as well before a hash is cut.
    view.setGeometry(0, 0, width - (avatar - overlap), view.sizeHint().height());
    QApplication::processEvents();
    EXPECT_TRUE(shownAvatars().isEmpty());
    EXPECT_TRUE(hashesWhole());
    EXPECT_FALSE(view.isStacked());
    // Too narrow for a hash beside its label: each value goes under its label, the hashes whole.
    const int hashOnly = CommitMetadataView::wholeHashWidth(view.font(), commit.hash.size());
    // Wide enough for a whole hash, but not for one beside its label, which makes the view switch
    // to the stacked layout.
    view.setGeometry(0, 0, hashOnly, view.sizeHint().height());
    QApplication::processEvents();
    EXPECT_TRUE(view.isStacked());
    EXPECT_TRUE(hashesWhole());
    for (const QString& title : {u"Commit Hash"_s, u"Tree Hash"_s}) {
        QLabel* label = nullptr;
        for (QLabel* candidate : view.findChildren<QLabel*>())
            if (candidate->text() == title)
                label = candidate;
        ASSERT_NE(label, nullptr);
        const QString hash = title == u"Commit Hash"_s ? commit.hash : commit.treeHash;
        // Stacked means that the value starts at the label's left edge and lies below it, not
        // merely that isStacked says so.
        const QRect value = valueLabel(hash)->geometry();
        EXPECT_EQ(value.left(), label->geometry().left()) << title.toStdString();
        EXPECT_GE(value.top(), label->geometry().bottom()) << title.toStdString();
    }
    // Too narrow even for the hashes alone: they are cut, with the avatars still out of the way.
    view.setGeometry(0, 0, natural / 3, view.sizeHint().height());
    // A third of the natural width is less than a hash needs even when it has the whole line to
    // itself.
    QApplication::processEvents();
    EXPECT_FALSE(hashesWhole());
    EXPECT_TRUE(shownAvatars().isEmpty());
    // Wide again: both come back, the values beside their labels.
    view.setGeometry(0, 0, natural, view.sizeHint().height());
    QApplication::processEvents();
    // The earlier steps must leave nothing behind: width alone decides what is shown, in both
    // directions.
    EXPECT_EQ(shownAvatars().size(), 2);
    EXPECT_TRUE(hashesWhole());
    EXPECT_FALSE(view.isStacked());
}

// A stash's untracked-files row can be shown once its listing arrives, which may be after a
// narrow column has put the values under their labels.
TEST(CommitMetadataView, AStashsUntrackedFilesRowShowsInANarrowColumnToo) {
    Commit stash;
    stash.hash = u"0123456789abcdef0123456789abcdef01234567"_s;
    stash.treeHash = u"89abcdef0123456789abcdef0123456789abcdef"_s;
    // The second and third parents are the saved index and the untracked files. They make this a
    // stash with an untracked-files row, which the view shows when it is told that it holds a
    // stash.
    stash.parents = {u"fedcba9876543210fedcba9876543210fedcba98"_s,
                     u"1111111111111111111111111111111111111111"_s,
                     u"2222222222222222222222222222222222222222"_s};
    stash.authorName = stash.committerName = u"Ada Lovelace"_s;
    stash.authorEmail = stash.committerEmail = u"ada@example.com"_s;
    stash.authorDate = stash.committerDate = QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC);
    QWidget column;
    auto& view = *new CommitMetadataView(stash, {}, &column, /*isStash=*/true);
    column.show();
    // Finds labels whether they are visible or not, so a hidden title can still be asked about its
    // visibility.
    const auto titled = [&](const QString& text) -> QLabel* {
        for (QLabel* label : view.findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    };
    const auto listsUntrackedFiles = [&] {
        for (const auto& [label, value] : view.rows())
            if (label == u"Untracked Files"_s)
                return true;
        return false;
    };
    ASSERT_NE(titled(u"Untracked Files"_s), nullptr);
    // The same view goes through both layouts, first wide, then stacked. Each round hides the row
    // and shows it again, so the second round starts with the row shown, like the first.
    for (const bool narrow : {false, true}) {
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        const int width = narrow ? CommitMetadataView::wholeHashWidth(view.font(), stash.hash.size())
                                 : view.sizeHint().width();
        view.setGeometry(0, 0, width, view.sizeHint().height());
        QApplication::processEvents();
        // Without this check both rounds could run in the same layout and the narrow case would go
        // untested.
        ASSERT_EQ(view.isStacked(), narrow);
        view.setUntrackedFilesShown(false);
        EXPECT_FALSE(listsUntrackedFiles());
        // The list of rows and the label on screen are checked separately, since one could change
        // without the other.
        EXPECT_FALSE(titled(u"Untracked Files"_s)->isVisibleTo(&view));
        view.setUntrackedFilesShown(true);
        EXPECT_TRUE(listsUntrackedFiles());
        EXPECT_TRUE(titled(u"Untracked Files"_s)->isVisibleTo(&view));
    }
}

// A copy takes the value, not the shortened text on screen.
TEST(CommitMetadataView, CopyingACutValueCopiesTheWholeValue) {
    const QString value = u"Ada Lovelace <ada.lovelace@analytical-engine.example.com>"_s;
    ElidedLabel label(value);
    // Half of the width it asks for is too little for the text, so the label has to end in an
    // ellipsis.
    label.resize(label.sizeHint().width() / 2, label.sizeHint().height());
    label.show();
    ASSERT_TRUE(label.text().endsWith(u'…'));
    // The number of characters of the value that are still on screen, without the ellipsis itself.
    const int kept = int(label.text().size()) - 1;
    // start and length count in the shortened text on screen, while copied is the part of the full
    // value they stand for. A selection that takes in the ellipsis runs on to the end of the
    // value; one that stops before it copies just what it covers.
    struct Case {
        int start;
        int length;
        QString copied;
    } cases[] = {
        {0, int(label.text().size()), value},            // all that shows, the ellipsis included
        {4, int(label.text().size()) - 4, value.mid(4)}, // from inside up to the ellipsis
        {0, 3, u"Ada"_s},                                // within the shown part
        {0, kept, value.left(kept)},                     // all before the ellipsis
    };
    for (const Case& c : cases) {
        label.setSelection(c.start, c.length);
        EXPECT_EQ(label.copiedText(), c.copied) << c.start << " " << c.length;
        // Emptied for each case, so that the text of the case before cannot make this one pass.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(&label, QKeySequence::Copy);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied) << c.start << " " << c.length;
    }
    // A value shown whole copies what is selected.
    label.resize(label.sizeHint());
    // Eight characters from position 4 are "Lovelace". Nothing is cut at this size, so positions
    // on screen and in the value are the same.
    label.setSelection(4, 8);
    EXPECT_EQ(label.copiedText(), value.mid(4, 8));
}

TEST(CommitMetadataView, DatesCarrySecondsAndTheZoneInTheUsersLocale) {
    const QDateTime date(QDate(2024, 3, 15), QTime(14, 5, 9), Qt::UTC);
    // 14:05:09 becomes 2:05:09 PM in the English form and stays as it is in the German one; the
    // order of day and month follows the locale too.
    EXPECT_EQ(CommitMetadataView::formatDate(date), u"March 15, 2024 2:05:09 PM UTC"_s);
    // A default-constructed QLocale is the current default. That default holds for the whole
    // process, so it is put back at the end for the tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CommitMetadataView::formatDate(date), u"15. März 2024 14:05:09 UTC"_s);
    QLocale::setDefault(before);
}

// The darkest grey drawn by a widget: black text gives 0, secondary (dimmed) text stays well above.
int darkestGrey(QWidget* widget) {
    // The result says something about the text only on a light background, since a dark one would
    // itself be the darkest part. A widget that paints nothing but white gives 255.
    const QImage image = widget->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST(CommitDetailView, TheShortHashAndTheSummaryAreSecondaryText) {
    // The colours are fixed to black on white, so that the grey limits below do not depend on the
    // desktop's theme.
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Window, Qt::white);
    const QPalette previous = QApplication::palette();
    // Set before the pane is built, which then takes its colours from it. The inner scope destroys
    // the pane before the former palette is restored.
    QApplication::setPalette(light);
    TempRepo repo;
    const QString hash = repo.commitFile(u"a.txt"_s, "a\n"_ba, u"one"_s);
    {
        Shown shown(repo, hash);
        // Smoothed glyph edges make exact greys unreliable, so the limits are wide apart: primary
        // text must reach below 30, secondary text must stay above 60.
        EXPECT_GT(darkestGrey(shown.view->hashLabel()), 60);
        EXPECT_GT(darkestGrey(shown.view->summaryLabel()), 60);
        // The message is primary text.
        EXPECT_LT(darkestGrey(shown.view->messageView()), 30);
        // So are the metadata's values, while their labels are secondary.
        for (QLabel* label : shown.view->metadataView()->findChildren<QLabel*>()) {
            if (label->text() == u"Author"_s)
                EXPECT_GT(darkestGrey(label), 60);
            if (label->text().startsWith(u"Test Author"_s))
                EXPECT_LT(darkestGrey(label), 30);
        }
        // The dividers are faint lines, not black ones.
        for (QFrame* line : shown.view->findChildren<QFrame*>()) {
            // QLabel is a QFrame as well, so the shape is what picks out the dividers.
            if (line->frameShape() == QFrame::HLine && line->isVisible())
                EXPECT_GT(darkestGrey(line), 150);
        }
    }
    QApplication::setPalette(previous);
}

namespace {
// Counts the blocks whose layout has at least one line, which a block gets when it is laid out.
// The comparison yields 0 or 1 and is added as a number.
int laidOutBlocks(const QPlainTextEdit* text) {
    int count = 0;
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next())
        count += block.layout()->lineCount() > 0;
    return count;
}
} // namespace

// A message of megabytes costs what is in sight: a box no taller than the column, a few lines laid
// out, and still the whole message to select and copy, with its one long line as written.
TEST(CommitDetailView, AHugeMessageIsLaidOutOnlyWhereItIsShown) {
    TempRepo repo;
    QString message = u"Huge\n\n"_s;
    // Three full pieces and a rest of 100 characters, so the line is shown as four blocks.
    const QString longLine = QString(3 * CommitMessageView::lineChunk + 100, u'x');
    message += longLine + u'\n';
    // At 67 characters a line, 2,097,152 characters are at most about 31,300 lines, which is where
    // the bound of 30000 blocks below comes from.
    while (message.size() < 2 * 1024 * 1024)
        message += u"A line of an enormous message, written out for the hundredth time.\n"_s;
    // Git removes trailing newlines from a message, so the text is trimmed to compare equal to
    // what is read back.
    message = message.trimmed();
    repo.write(u"a.txt"_s, "a\n");
    repo.git({u"add"_s, u"-A"_s});
    // The message goes in through standard input, as megabytes are too much for a command line
    // argument.
    repo.git({u"commit"_s, u"-q"_s, u"-F"_s, u"-"_s}, message.toUtf8());
    const QString hash = repo.head();

    Shown shown(repo, hash);
    CommitMessageView* text = shown.view->messageView();
    // The full message is available at once, although the box has not yet taken in all of its
    // text.
    ASSERT_EQ(text->message(), message);
    // The first part shows at once, the rest follows from the event loop.
    EXPECT_FALSE(text->isComplete());
    ASSERT_TRUE(waitUntil([&] { return text->isComplete(); }));
    // Grabbing paints the pane, so the blocks in sight are laid out before they are counted.
    shown.view->grab();
    EXPECT_GT(text->document()->blockCount(), 30000);
    // The lines in sight, and those the box looked at to size its scroll bar as each part came in.
    const int few = text->document()->blockCount() / 20;
    EXPECT_LT(laidOutBlocks(text), few);
    // The message box stays within the height of the list's viewport and scrolls inside itself
    // instead of growing with its text.
    EXPECT_LE(text->height(), shown.view->changesetView()->viewport()->height());
    EXPECT_TRUE(text->verticalScrollBar()->isVisible());

    // Scrolled to its end and resized, it still lays out only the lines in sight.
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    // A new width makes the earlier line breaks invalid, so this is where a full new layout of the
    // message would show.
    shown.view->resize(700, 500);
    shown.view->grab();
    QCoreApplication::processEvents();
    EXPECT_LE(text->height(), shown.view->changesetView()->viewport()->height());
    EXPECT_LT(laidOutBlocks(text), few);

    // The long line is shown in pieces; copying across them gives it back whole.
    const QTextBlock first = text->document()->findBlockByNumber(2);
    // A block's length includes its separator, hence the 1 taken off.
    EXPECT_LE(first.length() - 1, CommitMessageView::lineChunk);
    const int start = first.position();
    // Blocks 0 and 1 are the subject and the empty line, and 2 to 5 are the four pieces. One
    // before the start of block 6 is therefore the end of the last piece, without its separator.
    const int end = text->document()->findBlockByNumber(6).position() - 1;
    EXPECT_EQ(text->messageBetween(start, end), longLine);
    text->selectAll();
    text->copy();
    // The whole message as committed: the breaks between the pieces are not copied, the real line
    // breaks are.
    EXPECT_EQ(QApplication::clipboard()->text(), message);
}

// A short message fits its box without a scroll bar, and a line with no break point (an address)
// wraps at the width instead of running past the edge.
TEST(CommitDetailView, AMessageLineWithoutBreakPointsWrapsAnywhere) {
    TempRepo repo;
    // Letters without a space or hyphen between them offer no place for a word wrap to break.
    const QString address = u"https://example.com/"_s + QString(300, u'a');
    const QString message = u"Link\n\nSee "_s + address + u"\nfor more."_s;
    repo.write(u"a.txt"_s, "a\n");
    const QString hash = repo.commit(message);

    Shown shown(repo, hash);
    shown.view->resize(500, 700);
    shown.view->grab();
    CommitMessageView* text = shown.view->messageView();
    EXPECT_FALSE(text->verticalScrollBar()->isVisible());
    EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
    const QTextBlock block = text->document()->findBlockByNumber(2);
    // The address is still one block, so the lines counted next come from wrapping and not from
    // cutting it into pieces.
    ASSERT_TRUE(block.text().endsWith(u"aaaa"_s));
    QTextLayout* layout = block.layout();
    // More than two lines are required, so the width check in the loop covers lines that were
    // broken in the middle of the address.
    ASSERT_GT(layout->lineCount(), 2);
    for (int i = 0; i < layout->lineCount(); ++i)
        EXPECT_LE(layout->lineAt(i).naturalTextWidth(), text->viewport()->width());
    // Every line is in the box: its height is that of the text and its padding.
    const QRectF last = text->document()->documentLayout()->blockBoundingRect(text->document()->lastBlock());
    EXPECT_GE(text->viewport()->height(), int(last.bottom()));
}
