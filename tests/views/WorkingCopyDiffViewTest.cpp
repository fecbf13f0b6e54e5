/*
 * Checks how a diff view for a single working copy file loads, replaces and gives up its diff.
 * Constructing the view or calling setItem starts a load, and loadFinished says when the lines or
 * the error can be read. A new working copy revision in the model makes the view load the same
 * file again. The two cases differ: another file drops the old result at once, while a reload
 * keeps it until the new one is there.
 */
#include "views/WorkingCopyDiffView.h"

#include "app/AppTestSupport.h"
#include "widgets/DiffView.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>

using namespace apptest;

namespace {

// Built by hand, so a test can name a file that does not exist or is not in the loaded working
// copy. The original path is given for a rename only.
WorkingCopyItem item(const QString& path, WorkingCopyItem::Area area, ChangeStatus status,
                     std::optional<QString> originalPath = std::nullopt) {
    WorkingCopyItem result;
    result.path = path;
    result.area = area;
    result.status = status;
    result.originalPath = std::move(originalPath);
    return result;
}

// Keeps the order of the diff and leaves out lines of other kinds, so a test can compare the added
// text alone.
QStringList texts(const QList<DiffLine>& lines, DiffLine::Kind kind) {
    QStringList result;
    for (const DiffLine& line : lines)
        if (line.kind == kind)
            result << line.text;
    return result;
}

// Starts from one committed file, so that there is something to modify or rename. The model is
// created without loading the working copy; the tests pass items to the view themselves.
struct DiffFixture {
    TempRepo repo;
    std::shared_ptr<RepositoryModel> model;

    DiffFixture() {
        repo.commitFile("old.txt", "one\ntwo\nthree\n", "First");
        model = RepositoryModel::create(repo.path(), std::nullopt);
    }
    bool waitForLoad(WorkingCopyDiffView& view, int loads = 1) {
        // The spy counts only loads that finish after this call. It therefore has to follow the
        // constructor or setItem directly, before any events run, or the signal may already be
        // gone.
        QSignalSpy finished(&view, &WorkingCopyDiffView::loadFinished);
        return waitUntil([&] { return finished.count() >= loads; });
    }
};

TEST(WorkingCopyDiffViewTest, HeaderAndDiffFollowTheArea) {
    DiffFixture f;
    f.repo.write("new.txt", "fresh\nlines\n");
    // Moving with git stages the rename at once, which gives the Staged item below its two names.
    f.repo.git({"mv", "old.txt", "renamed.txt"});
    WorkingCopyDiffView view(f.model,
                             item("new.txt", WorkingCopyItem::Area::Untracked, ChangeStatus::Untracked));
    view.resize(500, 400);
    view.show();
    EXPECT_EQ(view.areaLabel()->text(), "Untracked");
    // The load has started, but its answer cannot be delivered before events run.
    EXPECT_FALSE(view.lines());
    ASSERT_TRUE(f.waitForLoad(view));
    ASSERT_TRUE(view.lines());
    EXPECT_EQ(texts(*view.lines(), DiffLine::Kind::Addition), (QStringList{"fresh", "lines"}));
    EXPECT_EQ(view.content(), view.diffView());

    view.setItem(
        item("renamed.txt", WorkingCopyItem::Area::Staged, ChangeStatus::Renamed, QString("old.txt")));
    EXPECT_EQ(view.areaLabel()->text(), "Staged");
    EXPECT_EQ(view.pathLabel()->text(), "renamed.txt");
    EXPECT_FALSE(view.lines()); // another file: the old diff goes at once
    ASSERT_TRUE(f.waitForLoad(view));
    ASSERT_TRUE(view.lines());
    EXPECT_TRUE(texts(*view.lines(), DiffLine::Kind::Addition).isEmpty()); // a pure rename
    // A rename without edits adds no lines, yet the diff is not empty, because git still describes
    // the rename.
    EXPECT_FALSE(view.lines()->isEmpty());
}

TEST(WorkingCopyDiffViewTest, AReloadOfTheSameFileKeepsTheOldDiffUntilTheNewOne) {
    DiffFixture f;
    f.repo.write("old.txt", "one\ntwo\nthree\nfour\n");
    const WorkingCopyItem modified = item("old.txt", WorkingCopyItem::Area::Unstaged, ChangeStatus::Modified);
    WorkingCopyDiffView view(f.model, modified);
    ASSERT_TRUE(f.waitForLoad(view));
    EXPECT_EQ(texts(*view.lines(), DiffLine::Kind::Addition), QStringList{"four"});

    f.repo.write("old.txt", "one\ntwo\nthree\nfour\nfive\n");
    QSignalSpy finished(&view, &WorkingCopyDiffView::loadFinished);
    // Right after the view has started loading again it still shows the old diff.
    QStringList shownDuringLoad;
    // Qt calls slots in the order they were connected. The view was built earlier, so its own
    // reaction to the new revision comes before this one, and isLoading() must already be true
    // here.
    QObject::connect(f.model.get(), &RepositoryModel::workingCopyRevisionChanged, &view, [&] {
        EXPECT_TRUE(view.isLoading());
        // The word "none" tells a diff that was dropped too early from one that merely has no
        // additions.
        shownDuringLoad = view.lines() ? texts(*view.lines(), DiffLine::Kind::Addition) : QStringList{"none"};
    });
    await(f.model->loadWorkingCopy()); // a new revision: the same file loads again
    EXPECT_EQ(shownDuringLoad, QStringList{"four"});
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(texts(*view.lines(), DiffLine::Kind::Addition), (QStringList{"four", "five"}));
}

TEST(WorkingCopyDiffViewTest, AFailureShowsItsMessageUntilAnotherFileIsChosen) {
    DiffFixture f;
    f.repo.write("new.txt", "fresh\n");
    // gone.txt is never written, so reading it for the diff has to fail.
    WorkingCopyDiffView view(f.model,
                             item("gone.txt", WorkingCopyItem::Area::Untracked, ChangeStatus::Untracked));
    view.show();
    ASSERT_TRUE(f.waitForLoad(view));
    ASSERT_TRUE(view.errorMessage());
    EXPECT_FALSE(view.errorMessage()->isEmpty());
    EXPECT_EQ(view.content(), view.errorLabel());
    // The message may hold characters that look like markup; plain text shows them as they are.
    EXPECT_EQ(view.errorLabel()->textFormat(), Qt::PlainText);

    view.setItem(item("new.txt", WorkingCopyItem::Area::Untracked, ChangeStatus::Untracked));
    // Checked before any events run: the old message must go with the choice of another file, not
    // with the end of its load.
    EXPECT_FALSE(view.errorMessage());
    EXPECT_NE(view.content(), view.errorLabel()); // the progress indicator
    ASSERT_TRUE(f.waitForLoad(view));
    EXPECT_EQ(texts(*view.lines(), DiffLine::Kind::Addition), QStringList{"fresh"});
}

// Quick switches end on the file chosen last, even when an earlier, larger diff answers later.
TEST(WorkingCopyDiffViewTest, QuickSwitchesEndOnTheLastChoice) {
    DiffFixture f;
    QFile large(f.repo.filePath("large.txt"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // 200000 lines of 25 bytes are 5000000 bytes, enough for this diff to take clearly longer than
    // the one of small.txt.
    for (int i = 0; i < 200000; ++i)
        large.write("a line of the large file\n");
    large.close();
    f.repo.write("small.txt", "small\n");
    const WorkingCopyItem big = item("large.txt", WorkingCopyItem::Area::Untracked, ChangeStatus::Untracked);
    const WorkingCopyItem small =
        item("small.txt", WorkingCopyItem::Area::Untracked, ChangeStatus::Untracked);

    WorkingCopyDiffView view(f.model, big);
    // With the constructor's load and the last switch, each file is asked for four times before
    // any event runs. The four awaited diffs of the large file further down match its four
    // superseded loads.
    for (int round = 0; round < 3; ++round) {
        view.setItem(small);
        view.setItem(big);
    }
    view.setItem(small);
    ASSERT_TRUE(f.waitForLoad(view));
    // Let every superseded load end too.
    for (int i = 0; i < 4; ++i)
        await(f.model->diff(big));
    spinFor(100);
    ASSERT_TRUE(view.lines());
    EXPECT_EQ(texts(*view.lines(), DiffLine::Kind::Addition), QStringList{"small"});
    // The lines and the item they are said to belong to must agree.
    EXPECT_EQ(*view.loadedItem(), small);
}

TEST(WorkingCopyDiffViewTest, RemovingTheViewDuringALoadLeavesNothingToUpdate) {
    DiffFixture f;
    f.repo.write("new.txt", "fresh\n");
    // Held by pointer so that it can be destroyed while its first load is still running.
    auto view = std::make_unique<WorkingCopyDiffView>(
        f.model, item("new.txt", WorkingCopyItem::Area::Untracked, ChangeStatus::Untracked));
    view.reset();
    // Runs the same diff once more, so that the abandoned load has had time to end as well. There
    // is nothing to compare: the test fails by crashing if the answer still reaches the destroyed
    // view.
    await(f.model->diff(item("new.txt", WorkingCopyItem::Area::Untracked, ChangeStatus::Untracked)));
    spinFor(100);
}

} // namespace
