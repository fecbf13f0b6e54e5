/*
 * Tests the model, view and fetcher that show a changeset as expandable file rows with diffs
 * loaded on demand. The model tests set diffs and errors by hand and check the resulting rows. The
 * view tests use a Harness that joins all three: a click makes the view ask for a toggle, the
 * model expands the file, and the fetcher starts a fetch for it. Those fetches end in a Gate that
 * the test opens and closes, which makes "still loading" a state it can hold as long as it likes.
 * Waiting is done by spinning the event loop, since the fetches are coroutines on the same thread.
 */
#include "git/GitError.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "views/ChangedFilesModel.h"
#include "views/ChangedFilesView.h"
#include "views/DiffFetcher.h"
#include "widgets/Palette.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using RowKind = ChangedFilesModel::RowKind;

namespace {

// Passing nullopt for both counts describes a file that has none, such as a binary one.
FileChange change(const QString& path, std::optional<qint64> additions = 1,
                  std::optional<qint64> deletions = 0) {
    FileChange c;
    c.status = ChangeStatus::Modified;
    c.path = path;
    c.additions = additions;
    c.deletions = deletions;
    return c;
}

// The number in the path is the file's index in the model, so a fetched path tells which row asked
// for it.
QList<FileChange> manyChanges(int count) {
    QList<FileChange> changes;
    changes.reserve(count);
    for (int i = 0; i < count; ++i)
        changes << change(u"dir/file%1.txt"_s.arg(i));
    return changes;
}

DiffLine diffLine(DiffLine::Kind kind, const QString& text) {
    DiffLine line;
    line.kind = kind;
    line.text = text;
    return line;
}

// A stand-in for git: every fetch waits until the test opens the gate, and the gate counts how
// many run at once.
struct Gate {
    // Polled by each waiting fetch; closing it again holds only fetches that have not yet seen it
    // open.
    bool open = false;
    // Read after the gate opens, so it can still be changed while a fetch waits.
    bool fail = false;
    int running = 0;
    // The peak of running over the gate's whole life; no test resets it.
    int mostRunning = 0;
    // Filled when a fetch starts, not when it ends, and repeats are kept, so it shows refetches as
    // well.
    QStringList fetched;
    // Counts the hunk line and the additions but not the file header: 3 gives one hunk and two
    // additions.
    int lineCount = 3;
};

// Both parameters are taken by value so that the coroutine owns them while suspended, even after
// the Harness is gone.
QCoro::Task<QList<DiffLine>> gatedFetch(std::shared_ptr<Gate> gate, FileChange change) {
    gate->fetched << change.path;
    gate->mostRunning = std::max(gate->mostRunning, ++gate->running);
    // Each sleep returns to the event loop, which lets the test and other fetches go on in the
    // meantime.
    while (!gate->open)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    // Counted down before the throw, so that a failed fetch does not stay on record as running.
    --gate->running;
    if (gate->fail)
        throw GitError(u"fatal: no diff for "_s + change.path);
    QList<DiffLine> lines{diffLine(DiffLine::Kind::FileHeader, u"diff --git a/x b/x"_s),
                          diffLine(DiffLine::Kind::Hunk, u"@@ -1 +1 @@"_s)};
    for (int i = 1; i < gate->lineCount; ++i)
        lines << diffLine(DiffLine::Kind::Addition, change.path + u" line %1"_s.arg(i));
    co_return lines;
}

DiffFetcher::Fetch fetchThrough(const std::shared_ptr<Gate>& gate) {
    return [gate](FileChange change) { return gatedFetch(gate, std::move(change)); };
}

// The member order matters. The fetcher is built from the model and the gate, so both must come
// before it; as the last member it is also destroyed first, while the view and model still exist.
struct Harness {
    ChangedFilesModel files;
    // Checks the model's signals and indexes as it changes, and aborts the program on a breach.
    QAbstractItemModelTester tester{&files, QAbstractItemModelTester::FailureReportingMode::Fatal};
    ChangedFilesView view;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    DiffFetcher fetcher{&files, fetchThrough(gate)};

    explicit Harness(const QList<FileChange>& changes) {
        files.setChanges(changes);
        view.setModel(&files);
        view.resize(700, 500);
        view.show();
        fetcher.followView(&view);
        // The view only asks for a toggle; changing the model is left to its owner, a part played
        // here by the harness.
        QObject::connect(&view, &ChangedFilesView::toggleRequested, &files,
                         [this](int file) { files.toggleExpanded(file); });
        // Lets the pending show and layout events run, so that row positions are valid before a
        // test clicks or asks what is in sight.
        QCoreApplication::processEvents();
    }

    // The header must be scrolled into sight first, because the click goes to the centre of its
    // row in the viewport.
    void clickHeader(int file) {
        const QRect rect = view.visualRect(files.index(files.headerRow(file)));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ChangedFilesModel, RowsFollowExpansionAndLoadedDiffs) {
    ChangedFilesModel files;
    QAbstractItemModelTester tester(&files, QAbstractItemModelTester::FailureReportingMode::Fatal);
    files.setChanges({change(u"a"_s), change(u"b"_s), change(u"c"_s)});
    EXPECT_EQ(files.rowCount(), 3);

    files.setExpanded(1, true);
    // Three headers plus one loading row under b.
    ASSERT_EQ(files.rowCount(), 4);
    EXPECT_EQ(files.rowKind(2), RowKind::Loading);
    EXPECT_EQ(files.index(1).data(Qt::AccessibleDescriptionRole).toString(), u"Expanded"_s);
    EXPECT_EQ(files.index(0).data(Qt::AccessibleDescriptionRole).toString(), u"Collapsed"_s);

    // File headers are left out; what remains becomes rows.
    files.setDiff(1, {diffLine(DiffLine::Kind::FileHeader, u"diff --git"_s),
                      diffLine(DiffLine::Kind::Hunk, u"@@"_s), diffLine(DiffLine::Kind::Addition, u"x"_s)});
    // The rows are now a, b, the hunk, x and c, which is why row 4 below belongs to file 2.
    ASSERT_EQ(files.rowCount(), 5);
    EXPECT_EQ(files.rowKind(2), RowKind::Line);
    EXPECT_EQ(files.index(3).data().toString(), u"x"_s);
    EXPECT_EQ(files.fileForRow(4), 2);

    // Nothing but headers: one "No content changes" row.
    files.setExpanded(2, true);
    files.setDiff(2, {diffLine(DiffLine::Kind::FileHeader, u"diff --git"_s)});
    EXPECT_EQ(files.rowKind(files.headerRow(2) + 1), RowKind::NoContent);
    EXPECT_EQ(files.index(files.headerRow(2) + 1).data().toString(), u"No content changes"_s);

    files.setExpanded(0, true);
    files.setError(0, u"fatal: bad object"_s);
    EXPECT_EQ(files.rowKind(1), RowKind::Error);
    EXPECT_EQ(files.index(1).data().toString(), u"fatal: bad object"_s);

    // A diff loaded for a collapsed file is kept for its next expansion.
    files.setExpanded(1, false);
    EXPECT_TRUE(files.hasDiff(1));
    files.setExpanded(1, true);
    // Header, hunk and addition are back without a second setDiff().
    EXPECT_EQ(files.rowsOfFile(1), 3);

    EXPECT_TRUE(files.allExpanded());
    files.setAllExpanded(false);
    EXPECT_EQ(files.rowCount(), 3);
    EXPECT_EQ(files.expandedCount(), 0);

    // Without a shared progress row, an expanded file still waiting shows only its header.
    files.discardDiffs();
    files.setShowsLoading(false);
    files.setExpandedPaths({u"b"_s, u"c"_s});
    EXPECT_EQ(files.rowCount(), 3);
    EXPECT_EQ(files.expandedPaths(), QStringList({u"b"_s, u"c"_s}));
    // Only c gains a row, 3 + 1 = 4; b is still waiting and shows just its header.
    files.setDiff(2, {diffLine(DiffLine::Kind::Context, u"same"_s)});
    EXPECT_EQ(files.rowCount(), 4);
}

TEST(ChangedFilesModel, HeaderTexts) {
    const std::tuple<ChangeStatus, QString, SystemColor> statuses[] = {
        {ChangeStatus::Added, u"added"_s, SystemColor::Green},
        {ChangeStatus::Modified, u"modified"_s, SystemColor::Blue},
        {ChangeStatus::Deleted, u"deleted"_s, SystemColor::Red},
        {ChangeStatus::Renamed, u"renamed"_s, SystemColor::Purple},
        {ChangeStatus::Copied, u"copied"_s, SystemColor::Purple},
        {ChangeStatus::TypeChanged, u"type changed"_s, SystemColor::Blue},
        {ChangeStatus::Unmerged, u"conflict"_s, SystemColor::Orange},
        {ChangeStatus::Untracked, u"untracked"_s, SystemColor::Green},
        {ChangeStatus::Unknown, u"changed"_s, SystemColor::Blue},
    };
    for (const auto& [status, word, color] : statuses) {
        EXPECT_EQ(ChangedFilesModel::statusWord(status), word);
        EXPECT_EQ(ChangedFilesModel::statusColor(status), color) << word.toStdString();
    }

    // Zero additions must still appear as "+0", since the counts are known. Deletions use the
    // minus sign U+2212, not a hyphen.
    FileChange renamed = change(u"new/name.txt"_s, 0, 5);
    renamed.oldPath = u"old/name.txt"_s;
    EXPECT_EQ(ChangedFilesModel::pathText(renamed), u"old/name.txt \u2192 new/name.txt"_s);
    EXPECT_EQ(ChangedFilesModel::countTexts(renamed), std::make_pair(u"+0"_s, u"\u22125"_s));
    // A binary file has no counts at all, not zeros.
    EXPECT_EQ(ChangedFilesModel::countTexts(change(u"image.png"_s, std::nullopt, std::nullopt)),
              std::nullopt);
}

TEST(ChangedFilesView, TenThousandFilesLayOutWithoutAWidgetPerFile) {
    Harness h(manyChanges(10000));
    // The bound is far below the 10000 files, so a widget for each file or row would break it at
    // once.
    EXPECT_TRUE(h.view.findChildren<QWidget*>().size() < 20);
    const auto range = h.view.visibleFiles();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, 0);
    EXPECT_LT(range->second, 40);

    // Scrolled to the end, the last headers are the ones in sight and clicks hit them.
    h.view.verticalScrollBar()->setValue(h.view.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // The second value of the range is the last file in sight itself, not one past it.
    EXPECT_EQ(h.view.visibleFiles()->second, 9999);
    h.clickHeader(9999);
    EXPECT_TRUE(h.files.isExpanded(9999));
    // The gate is still shut: the path is noted as the fetch starts, so there is nothing to wait
    // for.
    EXPECT_EQ(h.gate->fetched, QStringList{u"dir/file9999.txt"_s});
}

TEST(ChangedFilesView, ExpandAllFetchesOnlyWhatIsInSightFourAtATime) {
    Harness h(manyChanges(10000));
    h.gate->lineCount = 40; // each expanded file then fills more than the view
    h.files.setAllExpanded(true);
    QCoreApplication::processEvents();
    // With the gate shut no fetch can finish, so the count stays at the limit although more
    // expanded files are in sight.
    EXPECT_EQ(h.fetcher.running(), 4);
    EXPECT_EQ(h.gate->running, 4);

    h.gate->open = true;
    ASSERT_TRUE(waitUntil([&] { return h.fetcher.running() == 0; }));
    EXPECT_LE(h.gate->mostRunning, DiffFetcher::maxRunning);
    // Once loaded, a file's 40 rows fill the view's 500 pixels: nothing further is in sight.
    EXPECT_EQ(h.gate->fetched.size(), 4);
    EXPECT_TRUE(h.files.hasDiff(0));
    EXPECT_FALSE(h.files.hasDiff(100));

    // Scrolling far down fetches only what comes into sight there.
    h.fetcher.resetCounters();
    h.view.verticalScrollBar()->setValue(h.view.verticalScrollBar()->maximum() / 2);
    // Nothing runs just before the scroll takes effect, so waiting for running() == 0 alone could
    // succeed too early.
    ASSERT_TRUE(waitUntil([&] { return h.fetcher.started() > 0 && h.fetcher.running() == 0; }));
    EXPECT_LE(h.fetcher.started(), 4);
    EXPECT_LE(h.gate->mostRunning, DiffFetcher::maxRunning);
}

TEST(ChangedFilesView, ExpandCollapseExpandFetchesOnce) {
    Harness h({change(u"a.txt"_s), change(u"b.txt"_s)});
    h.gate->open = true;
    h.clickHeader(0);
    ASSERT_TRUE(waitUntil([&] { return h.files.hasDiff(0); }));
    EXPECT_EQ(h.files.rowKind(1), RowKind::Line);
    h.clickHeader(0);
    EXPECT_FALSE(h.files.isExpanded(0));
    h.clickHeader(0);
    // Gives an unwanted second fetch time to start before the list is checked.
    spinFor(50);
    EXPECT_EQ(h.gate->fetched, QStringList{u"a.txt"_s});
    EXPECT_EQ(h.files.rowsOfFile(0), 4); // header, hunk, two lines
}

TEST(ChangedFilesView, AFailureStaysVisibleWhileTheNextExpansionRetries) {
    Harness h({change(u"a.txt"_s)});
    h.gate->open = true;
    h.gate->fail = true;
    h.clickHeader(0);
    ASSERT_TRUE(waitUntil([&] { return h.files.errorMessage(0).has_value(); }));
    EXPECT_EQ(h.files.index(1).data().toString(), u"fatal: no diff for a.txt"_s);
    // Scrolling or repainting does not retry; only a new expansion does.
    spinFor(30);
    EXPECT_EQ(h.gate->fetched.size(), 1);

    // Shut again so that the retry hangs, which leaves time to see that the old error row stays
    // instead of a loading row.
    h.gate->open = false;
    h.gate->fail = false;
    // The first click collapses the file, the second expands it and so triggers the retry.
    h.clickHeader(0);
    h.clickHeader(0);
    ASSERT_TRUE(waitUntil([&] { return h.gate->fetched.size() == 2; }));
    EXPECT_EQ(h.files.rowKind(1), RowKind::Error);
    h.gate->open = true;
    ASSERT_TRUE(waitUntil([&] { return h.files.hasDiff(0); }));
    EXPECT_EQ(h.files.rowKind(1), RowKind::Line);
}

TEST(ChangedFilesView, ALateDiffForRowsBuiltSinceWritesNothing) {
    Harness h({change(u"a.txt"_s), change(u"b.txt"_s)});
    h.clickHeader(0);
    ASSERT_TRUE(waitUntil([&] { return h.gate->running == 1; }));
    // The rows are built anew (the changeset left and came back) while the fetch runs.
    h.files.discardDiffs();
    h.gate->open = true;
    // Two fetches are expected: the one overtaken by discardDiffs() and the one that replaces it.
    ASSERT_TRUE(waitUntil([&] { return h.fetcher.running() == 0 && h.gate->fetched.size() == 2; }));
    // The stale result was dropped and the still-expanded file fetched again.
    ASSERT_TRUE(waitUntil([&] { return h.files.hasDiff(0); }));
    EXPECT_EQ(h.gate->fetched, QStringList({u"a.txt"_s, u"a.txt"_s}));

    // New files in the same model: a late result for the old ones stores nothing.
    h.gate->open = false;
    h.clickHeader(1);
    ASSERT_TRUE(waitUntil([&] { return h.gate->running == 1; }));
    // b.txt moves from index 1 to 0 and c.txt takes index 1. The late result must reach neither:
    // not the file now at its old index, nor the one with its old path.
    h.files.setChanges({change(u"b.txt"_s), change(u"c.txt"_s)});
    h.gate->open = true;
    ASSERT_TRUE(waitUntil([&] { return h.fetcher.running() == 0; }));
    EXPECT_FALSE(h.files.hasDiff(0));
    EXPECT_FALSE(h.files.hasDiff(1));
}

TEST(ChangedFilesView, AFetchOutlivingItsViewIsHarmless) {
    std::shared_ptr<Gate> gate;
    {
        Harness h({change(u"a.txt"_s)});
        // A second owner, so that the gate can still be opened and read once the harness is
        // destroyed.
        gate = h.gate;
        h.files.setExpanded(0, true);
        ASSERT_TRUE(waitUntil([&] { return gate->running == 1; }));
    }
    gate->open = true;
    // The count drops only when the suspended fetch resumes, which proves that it ran on after the
    // view, model and fetcher were gone.
    ASSERT_TRUE(waitUntil([&] { return gate->running == 0; }));
    // Lets whatever follows the end of the fetch run as well, while a crash would still be caught
    // by this test.
    spinFor(20);
}
