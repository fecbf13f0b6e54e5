/*
 * Drives a tree browser over throwaway git repositories and checks its outline, its pane and the
 * model behind the outline. The usual path is to commit files, build a Browser on the commit's
 * hash, pick a path and wait until the pane holds the text, because file contents are read
 * asynchronously. The outline's selection is the shared state: it decides whether the pane is the
 * placeholder, the progress view or the contents. The last test leaves out git and widgets and
 * fills the model straight from a list of paths.
 */
#include "views/TreeBrowserView.h"

#include "git/GitParser.h"
#include "model/RepositoryModel.h"
#include "platform/gui/EmptyStateView.h"
#include "platform/gui/SymbolIcons.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"
#include "views/TreeNodeModel.h"
#include "widgets/DiffView.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Lists the direct children only, in row order, so a comparison checks the sorting as well as the
// names. The default parent is the invalid index, which stands for the top level.
QStringList names(const TreeNodeModel& model, const QModelIndex& parent = {}) {
    QStringList list;
    for (int row = 0; row < model.rowCount(parent); ++row)
        list << model.index(row, 0, parent).data().toString();
    return list;
}

// Members are destroyed in reverse order: the tester goes first, then the view whose model it
// watches, then this share of the repository model. Only the path is taken from the TempRepo, so a
// test declares the repository before the Browser to keep it until last.
struct Browser {
    std::shared_ptr<RepositoryModel> model;
    std::unique_ptr<TreeBrowserView> view;
    std::unique_ptr<QAbstractItemModelTester> tester;

    Browser(const TempRepo& repo, const QString& hash) {
        model = RepositoryModel::create(repo.path());
        view = std::make_unique<TreeBrowserView>(model, hash);
        // Attached before the listing has arrived, so the step from an empty to a filled model is
        // checked too. Fatal mode aborts the run at the first inconsistency.
        tester = std::make_unique<QAbstractItemModelTester>(
            view->treeModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        view->resize(800, 500);
        view->show();
        // Blocking here lets a test look up paths right after construction. A listing that fails
        // must count as loaded as well, or the test with an unknown commit would time out on this
        // line. It is an EXPECT because fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(waitUntil([this] { return view->isTreeLoaded(); }));
    }

    // Picks the outline item as a click would.
    void pick(const QString& path) {
        // A fatal assertion in a helper returns from the helper only: after an unknown path the
        // test goes on with the earlier selection.
        const QModelIndex index = view->treeModel()->indexOfPath(path);
        ASSERT_TRUE(index.isValid()) << path.toStdString();
        view->outline()->setCurrentIndex(index);
    }
    // Waits for the pane, not for a new text. This works after a pick because choosing a file that
    // has to be read puts the progress view up at once, so the previous file's text cannot satisfy
    // the wait.
    QString shownText() {
        EXPECT_TRUE(waitUntil([this] { return view->currentPane() == view->contentsView(); }));
        return view->contentsView()->toPlainText();
    }
};

} // namespace

TEST(TreeBrowserView, OutlineOrderAndPane) {
    TempRepo repo;
    for (const char* path :
         {"v10.txt", "v2.txt", "B.txt", "a.txt", "src/main.cpp", "Docs/guide.md", "src/lib/x.h"})
        repo.write(QString::fromUtf8(path), QByteArray(path) + "\n");
    const QString hash = repo.commit(u"Files"_s);
    Browser browser(repo, hash);
    TreeNodeModel& nodes = *browser.view->treeModel();

    EXPECT_EQ(names(nodes),
              QStringList({u"Docs"_s, u"src"_s, u"a.txt"_s, u"B.txt"_s, u"v2.txt"_s, u"v10.txt"_s}));
    const QModelIndex src = nodes.indexOfPath(u"src"_s);
    EXPECT_EQ(names(nodes, src), QStringList({u"lib"_s, u"main.cpp"_s}));
    // Row 0 of src is the folder lib, and row 0 of lib is x.h, so the nested calls must end on
    // src/lib/x.h.
    EXPECT_EQ(nodes.path(nodes.index(0, 0, nodes.index(0, 0, src))), u"src/lib/x.h"_s);
    // Index equality covers row, column and internal id, so parent() and indexOfPath() have to
    // build the same index for a folder.
    EXPECT_EQ(nodes.parent(nodes.indexOfPath(u"src/lib/x.h"_s)), nodes.indexOfPath(u"src/lib"_s));
    EXPECT_TRUE(nodes.hasChildren(src));
    EXPECT_FALSE(nodes.hasChildren(nodes.indexOfPath(u"a.txt"_s)));

    EXPECT_EQ(browser.view->currentPane(), browser.view->placeholder());
    EXPECT_EQ(browser.view->placeholder()->title(), u"Select a File"_s);
    // A folder is selectable and shows the placeholder; a file inside it shows its text.
    browser.pick(u"src"_s);
    EXPECT_EQ(browser.view->selection(), u"src"_s);
    EXPECT_EQ(browser.view->currentPane(), browser.view->placeholder());
    browser.pick(u"src/main.cpp"_s);
    // No events are processed between the pick and this check, so the progress view has to appear
    // within the selection change itself.
    EXPECT_EQ(browser.view->currentPane(), browser.view->progressView());
    EXPECT_EQ(browser.shownText(), u"src/main.cpp\n"_s);
    browser.pick(u"Docs"_s);
    EXPECT_EQ(browser.view->currentPane(), browser.view->placeholder());
}

// Two different causes, a commit without files and a commit that cannot be listed, must end in the
// same state: no rows and the placeholder.
TEST(TreeBrowserView, AnEmptyTreeOrAFailedListingLeavesTheOutlineEmpty) {
    TempRepo repo;
    repo.git({u"commit"_s, u"-q"_s, u"--allow-empty"_s, u"-m"_s, u"Nothing"_s});
    {
        Browser browser(repo, repo.head());
        EXPECT_EQ(browser.view->treeModel()->rowCount(), 0);
        EXPECT_EQ(browser.view->currentPane(), browser.view->placeholder());
    }
    // Well formed as a hash but naming no object in this repository, so the listing itself fails
    // rather than a check of the format.
    Browser missing(repo, u"0123456789abcdef0123456789abcdef01234567"_s);
    EXPECT_EQ(missing.view->treeModel()->rowCount(), 0);
    EXPECT_EQ(missing.view->currentPane(), missing.view->placeholder());
}

TEST(TreeBrowserView, FileContentCases) {
    TempRepo repo;
    // The length is passed because the data holds zero bytes, at which a plain C string would end.
    // The 12 comes back in the expected text "Binary file (12 bytes)".
    repo.write(u"logo.png"_s, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12));
    // 600 * 1024 is 614400 bytes, above the 524288 characters the view keeps. The loop below
    // breaks the data into lines of at most 1000 bytes.
    QByteArray big(600 * 1024, 'x');
    for (int i = 1000; i < big.size(); i += 1000)
        big[i] = '\n';
    repo.write(u"big.txt"_s, big);
    // The byte E9 is a letter in Latin-1 but starts an incomplete sequence in UTF-8, so decoding
    // must give the replacement character and still keep the newline.
    repo.write(u"latin1.txt"_s, "caf\xe9\n");
    repo.write(u"gone.txt"_s, "soon missing\n");
    const QString hash = repo.commit(u"Contents"_s);
    // The revision "hash:gone.txt" resolves to the id of the file's blob. Git stores a loose
    // object in a folder named by the first two digits, under the remaining ones, so removing that
    // file loses the content while the tree still lists the name.
    const QString gone = repo.git({u"rev-parse"_s, hash + u":gone.txt"_s}).trimmed();
    ASSERT_TRUE(QFile::remove(repo.filePath(u".git/objects/"_s + gone.left(2) + u'/' + gone.mid(2))));

    Browser browser(repo, hash);
    browser.pick(u"logo.png"_s);
    EXPECT_EQ(browser.shownText(), u"Binary file (12 bytes)"_s);
    browser.pick(u"latin1.txt"_s);
    EXPECT_EQ(browser.shownText(), u"caf\uFFFD\n"_s);
    browser.pick(u"big.txt"_s);
    const QString text = browser.shownText();
    EXPECT_TRUE(text.endsWith(u"\n\n… file truncated"_s));
    // Every source character is ASCII, so bytes and characters agree: 524288 are kept, 90112 are
    // dropped, and the notice is added on top of the limit.
    EXPECT_EQ(text.size(), 524288 + QString(u"\n\n… file truncated"_s).size());
    // A file that cannot be read shows git's message in its place.
    browser.pick(u"gone.txt"_s);
    const QString failure = browser.shownText();
    // The wording is git's own and may differ between versions, so the test asks only for some
    // message that is not the file's text.
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_NE(failure, u"soon missing\n"_s);
}

TEST(TreeBrowserView, AFileIsReadByItsObjectWhateverItsName) {
    TempRepo repo;
    // As long as a name may be: with the revision in front it is too long for a file name.
    const QString longName = QString(250, u'n');
    // 40 hash digits, a colon and 250 letters make 291 characters, while common file systems allow
    // 255 bytes in a name.
    repo.write(longName, "long\n");
    repo.write(u"-n.txt"_s, "dash\n");
    const QString hash = repo.commit(u"Names"_s);
    // A file in the work tree named like the commit makes a bare revision ambiguous.
    repo.write(hash, "lookalike\n");
    Browser browser(repo, hash);
    browser.pick(longName);
    EXPECT_EQ(browser.shownText(), u"long\n"_s);
    // Passed to git as a bare argument, this name would look like an option because of its leading
    // dash.
    browser.pick(u"-n.txt"_s);
    EXPECT_EQ(browser.shownText(), u"dash\n"_s);
}

// A submodule is a gitlink: the tree records a commit for it, not a blob to read.
TEST(TreeBrowserView, ASubmoduleShowsTheCommitItRecords) {
    // Icons are compared by their names below, so the theme is set up before the view makes any.
    installIconTheme();
    TempRepo repo;
    const QString recorded = repo.commitFile(u"a.txt"_s, "a\n", u"First"_s);
    // Mode 160000 marks a gitlink. Writing the entry straight into the index needs no nested
    // repository, and the first commit's own hash serves as the recorded one.
    repo.git({u"update-index"_s, u"--add"_s, u"--cacheinfo"_s, u"160000,"_s + recorded + u",libs/sub"_s});
    repo.git({u"commit"_s, u"-q"_s, u"-m"_s, u"Submodule"_s});
    const QString hash = repo.head();

    // Checks the client's answer before the view's: a submodule is kept apart from the file paths,
    // with its commit as the value. The temporary model lives to the end of the full expression,
    // so it outlasts the await.
    const GitClient::FileTree tree = await(RepositoryModel::create(repo.path())->git().fileTree(hash));
    EXPECT_EQ(tree.paths, QSet<QString>{u"a.txt"_s});
    EXPECT_EQ(tree.submodules, (QHash<QString, QString>{{u"libs/sub"_s, recorded}}));

    Browser browser(repo, hash);
    const TreeNodeModel& nodes = *browser.view->treeModel();
    const QModelIndex sub = nodes.indexOfPath(u"libs/sub"_s);
    ASSERT_TRUE(sub.isValid());
    // A submodule is a leaf in this outline, since its files belong to another repository and the
    // tree records just the commit.
    EXPECT_FALSE(nodes.hasChildren(sub));
    // QIcon has no equality operator, so names are compared. The second check makes sure that this
    // is not simply the icon a file gets.
    EXPECT_EQ(sub.data(Qt::DecorationRole).value<QIcon>().name(), symbolIcon(u"shippingbox"_s).name());
    EXPECT_NE(sub.data(Qt::DecorationRole).value<QIcon>().name(),
              nodes.indexOfPath(u"a.txt"_s).data(Qt::DecorationRole).value<QIcon>().name());

    browser.pick(u"libs/sub"_s);
    EXPECT_EQ(browser.view->currentPane(), browser.view->contentsView()); // nothing to wait for
    EXPECT_EQ(browser.shownText(), u"“sub” is a submodule at commit "_s + recorded + u"."_s);
    browser.pick(u"a.txt"_s);
    EXPECT_EQ(browser.shownText(), u"a\n"_s);
}

TEST(TreeBrowserView, KeysBringTheSelectionIntoViewAndClearingItShowsThePlaceholder) {
    TempRepo repo;
    // Padding to two digits makes name order equal number order, f00 to f79, so row positions can
    // be worked out from the number.
    for (int i = 0; i < 80; ++i)
        repo.write(u"f%1.txt"_s.arg(i, 2, 10, QChar(u'0')), QByteArray::number(i) + "\n");
    const QString hash = repo.commit(u"Many"_s);
    Browser browser(repo, hash);
    QTreeView* outline = browser.view->outline();
    QWidget* viewport = outline->viewport();
    auto name = [](int i) { return u"f%1.txt"_s.arg(i, 2, 10, QChar(u'0')); };
    // visualRect() answers in viewport coordinates and changes with every scroll, so the rectangle
    // is asked for anew on each use.
    auto rect = [&](const QString& path) {
        return outline->visualRect(browser.view->treeModel()->indexOfPath(path));
    };
    // Needs the whole row inside the viewport; a row cut by an edge does not count as visible.
    auto visible = [&](const QString& path) { return viewport->rect().contains(rect(path)); };
    outline->setFocus();

    // A click selects without scrolling, even on a row cut by the bottom edge.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rect(name(0)).center());
    EXPECT_EQ(browser.view->selection(), name(0));
    int lastShown = 0;
    // Stops at the last row whose top is still inside the viewport. With rows of 20 pixels and a
    // viewport of 490, row 24 starts at 480 and row 25 at 500, so 24 is kept. The 80 rows must be
    // taller than the viewport for the loop to end.
    while (rect(name(lastShown + 1)).top() < viewport->height())
        ++lastShown;
    const QRect cut = rect(name(lastShown));
    // One pixel below the row's top, because the centre of a cut row may lie outside the viewport.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(cut.center().x(), cut.top() + 1));
    EXPECT_EQ(browser.view->selection(), name(lastShown));
    EXPECT_EQ(outline->verticalScrollBar()->value(), 0);

    // The arrow keys and type-ahead follow the selection.
    QTest::keyClick(outline, Qt::Key_End);
    EXPECT_EQ(browser.view->selection(), u"f79.txt"_s);
    EXPECT_TRUE(visible(u"f79.txt"_s));
    QTest::keyClick(outline, Qt::Key_Home);
    // Both letters must arrive as one quick search. Started from the top, the first name beginning
    // with "f5" is f50.txt.
    QTest::keyClicks(outline, u"f5"_s);
    EXPECT_EQ(browser.view->selection(), u"f50.txt"_s);
    EXPECT_TRUE(visible(u"f50.txt"_s));
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(outline, Qt::Key_Down);
    // 20 steps down from f50.txt. The rows passed on the way are selected too, yet the pane must
    // end on the text of the last one.
    EXPECT_EQ(browser.view->selection(), u"f70.txt"_s);
    EXPECT_TRUE(visible(u"f70.txt"_s));
    EXPECT_EQ(browser.shownText(), u"70\n"_s);

    // A Ctrl+click on the selected file clears the highlight, and the pane lets go of the file.
    const QRect selected = rect(u"f70.txt"_s);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, selected.center());
    EXPECT_FALSE(outline->selectionModel()->hasSelection());
    EXPECT_EQ(browser.view->selection(), std::nullopt);
    EXPECT_EQ(browser.view->currentPane(), browser.view->placeholder());
    // The same row again: since the pane has let go of the file, a plain click must load it anew.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, selected.center());
    EXPECT_EQ(browser.shownText(), u"70\n"_s);

    // The file's text uses the diff view's monospaced font.
    EXPECT_EQ(browser.view->contentsView()->font(), DiffLineRow::font());
}

TEST(TreeBrowserView, AClickOnEmptySpaceClearsTheSelection) {
    TempRepo repo;
    repo.write(u"a.txt"_s, "a\n");
    const QString hash = repo.commit(u"One"_s);
    Browser browser(repo, hash);
    QWidget* viewport = browser.view->outline()->viewport();
    browser.pick(u"a.txt"_s);
    EXPECT_EQ(browser.shownText(), u"a\n"_s);
    // Ten pixels above the bottom edge is far below the single row, so the click hits no index.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(40, viewport->height() - 10));
    EXPECT_FALSE(browser.view->outline()->selectionModel()->hasSelection());
    EXPECT_EQ(browser.view->selection(), std::nullopt);
    EXPECT_EQ(browser.view->currentPane(), browser.view->placeholder());
}

TEST(TreeBrowserView, OnlyTheFileStillSelectedFillsThePane) {
    TempRepo repo;
    // 409600 bytes stay below the truncation limit but take longer to read than the few bytes of
    // small.txt, which makes a late answer for the first pick likely.
    repo.write(u"big.txt"_s, QByteArray(400 * 1024, 'b'));
    repo.write(u"small.txt"_s, "small\n");
    const QString hash = repo.commit(u"Two"_s);
    Browser browser(repo, hash);
    // Both reads are in flight at once; whichever ends last, the pane shows the selected file.
    browser.pick(u"big.txt"_s);
    browser.pick(u"small.txt"_s);
    EXPECT_EQ(browser.shownText(), u"small\n"_s);
    // Gives the answer for big.txt time to arrive. If it were not dropped, it would overwrite the
    // pane and the stored contents checked next.
    spinFor(300);
    EXPECT_EQ(browser.view->contentsView()->toPlainText(), u"small\n"_s);
    EXPECT_EQ(browser.view->contents(), u"small\n"_s);
}

TEST(TreeNodeModel, AHundredThousandFilesAreOneFlatTable) {
    QStringList paths;
    paths.reserve(100000);
    // 100 folders of 1000 files make 100000 paths. The remainder by 10 spreads each folder's files
    // over ten subfolders of 100, so f999 lands in sub9.
    for (int dir = 0; dir < 100; ++dir)
        for (int file = 0; file < 1000; ++file)
            paths << u"d%1/sub%2/f%3.txt"_s.arg(dir).arg(file % 10).arg(file);
    TreeNodeModel model;
    model.setTree(GitParser::buildFileTree(paths), QSet<QString>(paths.cbegin(), paths.cend()));
    ASSERT_EQ(model.rowCount(), 100);
    // Numeric order again: by bytes, row 2 would be d10.
    EXPECT_EQ(model.index(2, 0).data().toString(), u"d2"_s);
    const QModelIndex file = model.indexOfPath(u"d99/sub9/f999.txt"_s);
    ASSERT_TRUE(file.isValid());
    EXPECT_EQ(model.path(file), u"d99/sub9/f999.txt"_s);
    // Two steps up from f999.txt: sub9, then d99.
    EXPECT_EQ(model.path(model.parent(model.parent(file))), u"d99"_s);
    EXPECT_EQ(model.rowCount(model.parent(file)), 100);
    EXPECT_TRUE(model.isFile(u"d0/sub0/f0.txt"_s));
    EXPECT_FALSE(model.isFile(u"d0/sub0"_s));
}
