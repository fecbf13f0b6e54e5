/*
 * Loads commit histories through GitClient and checks the commits, the graph lanes, the month rows
 * and the cut at a limit. A small writer builds a fast-import stream, so histories with known
 * dates, merges and thousands of commits can be made quickly. The streaming test works out the
 * expected lists from git's complete output and compares them with what the load builds piece by
 * piece, early preview included. The last test holds git in the middle of a load to check that the
 * load lives as long as its owner and ends as cancelled without one.
 */
#include "git/CommitGraph.h"
#include "git/GitClient.h"
#include "git/GitError.h"
#include "git/GitParser.h"
#include "git/HistoryLoadAhead.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/HeldRead.h"
#include "support/TempRepo.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {
// The history loader's command: one more commit than the limit, over the given scope.
QStringList logArguments(int limit,
                         const QStringList& scope = {"--branches", "--remotes", "--tags", "HEAD"}) {
    // With --date-order no parent is printed before all its children. The extra commit asked for
    // by the limit tells a full list from a cut one: at 5000, git is asked for 5001. The closing
    // "--" ends the revisions, so a scope word is never taken for a path.
    QStringList arguments{"log", "--date-order", "--decorate=full"};
    arguments << GitParser::historyFormatArguments() << "-n" << QString::number(limit + 1);
    return arguments + scope + QStringList{"--"};
}

// Commits written with git fast-import: each names its parents by subject and carries its own
// committer date, so a history of thousands of commits takes a moment.
class History {
public:
    // Parents must have been added before, since they are looked up by subject and an unknown one
    // yields mark 0. A repeated subject replaces the earlier mark. A commit without parents
    // becomes a root only if its ref is new to the stream; otherwise fast-import continues from
    // that ref's tip.
    void commit(const QString& subject, const QStringList& parents, const QString& isoUtc,
                const QString& ref = "refs/heads/main") {
        // Marks start at 1, which leaves 0 free as the answer for a subject that was never added.
        const int mark = ++m_count;
        m_marks[subject] = mark;
        const QByteArray who =
            "Dev <dev@example.com> " +
            QByteArray::number(QDateTime::fromString(isoUtc, Qt::ISODate).toSecsSinceEpoch()) + " +0000\n";
        // fast-import reads exactly as many bytes as the data line announces, so the size must be
        // taken after the conversion to UTF-8; a character count would cut a subject with é short.
        const QByteArray message = subject.toUtf8();
        m_stream += "commit " + ref.toUtf8() + "\nmark :" + QByteArray::number(mark) + "\nauthor " + who +
                    "committer " + who + "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
        // The first parent is written as "from" and the others as "merge". For M with parents C
        // and D, marked 3 and 4, this gives "from :3" and "merge :4", so C stays the first parent.
        for (qsizetype i = 0; i < parents.size(); ++i)
            m_stream += (i ? "merge :" : "from :") + QByteArray::number(m_marks.value(parents[i])) + "\n";
        m_stream += "\n";
    }
    void tag(const QString& name, const QString& subject) {
        // Resetting a ref under refs/tags makes a lightweight tag. The tagged commit must already
        // be in the stream.
        m_stream += "reset refs/tags/" + name.toUtf8() +
                    "\nfrom :" + QByteArray::number(m_marks.value(subject)) + "\n\n";
    }
    void importInto(const TempRepo& repo) const { repo.git({"fast-import", "--quiet"}, m_stream); }

private:
    // The stream only grows, in call order, and importInto sends it to git in one go without
    // changing it.
    QByteArray m_stream;
    QHash<QString, int> m_marks;
    int m_count = 0;
};

QStringList subjects(const QList<Commit>& commits) {
    QStringList list;
    for (const Commit& commit : commits)
        list << commit.subject;
    return list;
}

// Turns the mixed list of month and commit rows into one text per row, so a whole layout can be
// compared at once. A commit row finds its commit and its graph row through the same index, so
// both lists must run in parallel.
QStringList rows(const GitClient::History& history) {
    QStringList list;
    for (const HistoryItem& item : history.items) {
        if (!item.isMonth()) {
            list << QStringLiteral("%1 lane %2")
                        .arg(history.commits[item.index].subject)
                        .arg(history.graph[item.index].nodeLane);
            continue;
        }
        // The lanes of a month row are those that pass through the heading on their way from the
        // commit above to the one below.
        QStringList lanes;
        for (const GraphLane& lane : item.lanes)
            lanes << QString::number(lane.lane);
        list << QStringLiteral("%1 %2 [%3]").arg(item.id(), item.title, lanes.join(' '));
    }
    return list;
}
} // namespace

TEST(HistoryLoadTest, LoadsAMergedBranchWithItsGraphAndMonths) {
    TempRepo repo;
    History history;
    // Both C and D grow from B and meet again in M. D is a day newer than C, which places it
    // between M and C in date order.
    history.commit("A", {}, "2024-02-20T10:00:00Z");
    history.commit("B", {"A"}, "2024-03-01T10:00:00Z");
    history.commit("C", {"B"}, "2024-03-02T10:00:00Z");
    history.commit("D", {"B"}, "2024-03-03T10:00:00Z", "refs/heads/feature");
    history.commit("M", {"C", "D"}, "2024-04-01T10:00:00Z");
    history.tag("v1", "M");
    history.importInto(repo);

    const auto loaded = await(GitClient(repo.path()).loadHistory(logArguments(5000), 5000));
    EXPECT_EQ(subjects(loaded.commits), QStringList({"M", "D", "C", "B", "A"}));
    EXPECT_EQ(loaded.commits.first().refs.size(), 3); // HEAD, main, v1
    EXPECT_FALSE(loaded.isTruncated);
    // Lane 1 is opened by the merge's second parent D and closes at B, where both sides meet, so
    // two lanes are the widest point.
    EXPECT_EQ(loaded.maxLaneCount, 2);
    ASSERT_EQ(loaded.graph.size(), loaded.commits.size());
    // The number in a month id is the index of the month's first commit: A is commit 4, hence
    // month-4. Nothing runs above M, so April has no lanes; both parents of M run through the
    // March heading, and just the line from B to A through February's.
    EXPECT_EQ(rows(loaded), QStringList({
                                "month-0 APRIL 2024 []",
                                "M lane 0",
                                "month-1 MARCH 2024 [0 1]",
                                "D lane 1",
                                "C lane 0",
                                "B lane 0",
                                "month-4 FEBRUARY 2024 [0]",
                                "A lane 0",
                            }));
}

TEST(HistoryLoadTest, CutsAtTheLimitOnlyWhenGitPrintsMore) {
    // 5,001 commits: the full scope asks for 5,001 and keeps 5,000; one commit less in scope
    // fills the limit exactly and is not a cut.
    TempRepo repo;
    // Subjects are the numbers 0 to 5000, one hour apart, each the child of the one before. Newest
    // first, the list starts at 5000, and after the cut it ends at 1.
    History history;
    QString parent;
    const QDateTime start = QDateTime::fromString("2020-01-01T00:00:00Z", Qt::ISODate);
    for (int i = 0; i < 5001; ++i) {
        const QString subject = QString::number(i);
        history.commit(subject, parent.isEmpty() ? QStringList() : QStringList{parent},
                       start.addSecs(i * 3600).toString(Qt::ISODate));
        parent = subject;
    }
    history.importInto(repo);
    const GitClient client(repo.path());

    const auto cut = await(client.loadHistory(logArguments(5000), 5000));
    EXPECT_TRUE(cut.isTruncated);
    EXPECT_EQ(cut.commits.size(), 5000);
    EXPECT_EQ(cut.graph.size(), 5000);
    EXPECT_EQ(cut.commits.first().subject, "5000");
    EXPECT_EQ(cut.commits.last().subject, "1");
    // The oldest kept commit's parent was cut off, so its lane runs on below the last row.
    EXPECT_EQ(cut.graph.last().lanesAfter, QList<GraphLane>({{0, 0}}));
    // The rows must be cut along with the commits: a row for the extra commit would point past the
    // end of the list.
    EXPECT_EQ(cut.items.last().hash, cut.commits.last().hash);

    // HEAD~1 leaves out commit 5000, so exactly 5000 commits remain and the extra one asked for
    // doesn't exist. The list reaches the root, and no lane is left open below it.
    const auto exact = await(client.loadHistory(logArguments(5000, {"HEAD~1"}), 5000));
    EXPECT_FALSE(exact.isTruncated);
    EXPECT_EQ(exact.commits.size(), 5000);
    EXPECT_TRUE(exact.graph.last().lanesAfter.isEmpty());
}

TEST(HistoryLoadTest, EmptyScopeGivesEmptyListsAndOneLane) {
    TempRepo repo;
    repo.commitFile("a.txt", "a", "first");
    // HEAD..HEAD is a valid range with no commits, so git succeeds and prints nothing. The lane
    // count still stays at 1, so a width worked out from it is never zero.
    const auto loaded = await(GitClient(repo.path()).loadHistory(logArguments(5000, {"HEAD..HEAD"}), 5000));
    EXPECT_TRUE(loaded.commits.isEmpty());
    EXPECT_TRUE(loaded.graph.isEmpty());
    EXPECT_TRUE(loaded.items.isEmpty());
    EXPECT_FALSE(loaded.isTruncated);
    EXPECT_EQ(loaded.maxLaneCount, 1);
}

TEST(HistoryLoadTest, GitFailureReachesTheCallerWithItsMessage) {
    TempRepo repo; // no commits: HEAD names nothing
    try {
        await(GitClient(repo.path()).loadHistory(logArguments(5000), 5000));
        FAIL() << "the load should fail";
    } catch (const GitError& error) {
        EXPECT_TRUE(error.message().contains("HEAD")) << error.message().toStdString();
    }
}

TEST(HistoryLoadTest, ALogReadWhileGitWritesEqualsTheWholeOutputReadAtOnce) {
    // Several lines of work with merges and month changes, long enough that git's output comes
    // in many pieces; a subject with multi-byte characters lands on piece borders somewhere.
    TempRepo repo;
    History history;
    const QDateTime start = QDateTime::fromString("2021-01-01T00:00:00Z", Qt::ISODate);
    // tips[k] is the newest subject on line k. The next commit there takes it as first parent and
    // then replaces it, so five lines grow side by side.
    QStringList tips{"0"};
    history.commit("0", {}, start.toString(Qt::ISODate));
    for (int i = 1; i < 3000; ++i) {
        // The run of é goes from 0 to 89 characters at two bytes each, so the commits differ in
        // length and piece borders fall at changing places in them.
        const QString subject = QString::number(i) + QStringLiteral(" — größer ") + QString(i % 90, u'é');
        const int line = i % 5;
        while (tips.size() <= line)
            tips << tips.first();
        QStringList parents{tips[line]};
        if (i % 11 == 0 && tips[(line + 1) % tips.size()] != tips[line])
            parents << tips[(line + 1) % tips.size()];
        // Four hours apart makes six commits a day, so 3000 of them span about 500 days and cross
        // many month borders.
        history.commit(subject, parents, start.addSecs(i * 4 * 3600).toString(Qt::ISODate),
                       "refs/heads/line" + QString::number(line));
        tips[line] = subject;
    }
    history.importInto(repo);
    repo.git({"update-ref", "HEAD", "refs/heads/line0"});
    const GitClient client(repo.path());

    // 5000 is more than the history holds, so nothing is cut. With 1200, git prints 1201 commits
    // and the last one has to go, which tests the end of the load in both ways.
    for (const int limit : {5000, 1200}) {
        SCOPED_TRACE(limit);
        const QStringList arguments = logArguments(limit);
        const QByteArray output = await(client.runData(arguments));
        // Guards the test itself: output small enough to arrive in one piece would not exercise
        // the joining of pieces.
        ASSERT_GT(output.size(), 200'000);
        QList<Commit> commits = GitParser::parseLog(QString::fromUtf8(output));
        const bool cut = commits.size() > limit;
        if (cut)
            commits.resize(limit);
        // The layout must come after the cut, as a lane towards a dropped parent has to stay open
        // below the last row.
        const QList<GraphRow> graph = CommitGraph::layout(commits);
        const QList<HistoryItem> items = CommitGraph::buildHistoryItems(commits, graph);

        // Empty until the callback runs, so a load that never hands over a preview is caught
        // below.
        std::optional<GitClient::History> preview;
        const GitClient::HistoryPreview onPreview = [&](GitClient::History first) {
            preview = std::move(first);
        };
        const auto loaded = await(client.loadHistory(arguments, limit, {}, onPreview));
        EXPECT_EQ(loaded.isTruncated, cut);
        EXPECT_EQ(loaded.commits, commits);
        // One copy of each name and address for the whole load, whichever piece a commit came in.
        for (const Commit& commit : {loaded.commits.first(), loaded.commits.last()}) {
            // Equal data pointers mean the strings share one buffer, which equal text alone would
            // not show. The second line compares a committer's address with an author's, so both
            // roles must draw on the same stored copy.
            EXPECT_EQ(commit.authorName.constData(), loaded.commits[1].authorName.constData());
            EXPECT_EQ(commit.committerEmail.constData(), loaded.commits[1].authorEmail.constData());
        }
        EXPECT_EQ(loaded.graph, graph);
        ASSERT_EQ(loaded.items.size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_EQ(loaded.items[i].id(), items[i].id());
            EXPECT_EQ(loaded.items[i].title, items[i].title);
            EXPECT_EQ(loaded.items[i].lanes, items[i].lanes);
        }

        // The first rows, handed over early, are the top of the final lists.
        ASSERT_TRUE(preview);
        // The preview must hold something yet be shorter than the final list; a preview of the
        // complete list would not have been early.
        const qsizetype n = preview->commits.size();
        ASSERT_GT(n, 0);
        ASSERT_LT(n, commits.size());
        EXPECT_EQ(preview->commits, commits.mid(0, n));
        // A row's lanes depend on the commits above it and not on those below, so rows laid out
        // before the rest has arrived can already be final.
        EXPECT_EQ(preview->graph, graph.mid(0, n));
        // rows() looks up the commit and graph row behind each item, so this also reads the
        // preview's items against the preview's own, shorter lists.
        ASSERT_EQ(preview->items.size(), rows(*preview).size());
        for (qsizetype i = 0; i < preview->items.size(); ++i) {
            EXPECT_EQ(preview->items[i].id(), items[i].id());
            EXPECT_EQ(preview->items[i].lanes, items[i].lanes);
        }
    }
}

TEST(HistoryLoadTest, ALoadStartedAheadLastsAsLongAsItHasAnOwner) {
    TempRepo repo;
    repo.commitFile("a.txt", "a", "first");
    const QStringList arguments = logArguments(5000);

    // Handed on, it runs on: only letting go of the last owner ends it.
    {
        // git log reads .mailmap from the work tree, which gives a point where the load can be
        // held while git is running.
        HeldRead log(repo.path(), ".mailmap");
        ASSERT_TRUE(log.isMade());
        HistoryLoadAhead started = HistoryLoadAhead::start(repo.path(), arguments, 5000);
        // Ownership is handed on only after git has reached the held read, so the move happens
        // during a load and not before or after it.
        ASSERT_TRUE(log.waitUntilHeld());
        HistoryLoadAhead taker = std::move(started);
        // Assigning an empty value to the object that was moved from must not touch the load,
        // which now belongs to the taker.
        started = {};
        EXPECT_FALSE(started.isStarted());
        EXPECT_TRUE(taker.isLoadOf(GitClient(repo.path()), arguments, 5000));
        // The limit counts on its own: the arguments are the same, but a load cut at 5000 can't
        // serve a request for 100.
        EXPECT_FALSE(taker.isLoadOf(GitClient(repo.path()), arguments, 100));
        // Must come before the wait for the result, because git can't finish while its read is
        // held.
        log.release();
        QFuture<GitClient::History> result = taker.result();
        result.waitForFinished();
        ASSERT_EQ(result.result().commits.size(), 1);
        EXPECT_EQ(result.result().commits.first().subject, "first");
    }
    // Let go while git still reads: git ends at once and the load fails as cancelled.
    {
        HeldRead log(repo.path(), ".mailmap");
        ASSERT_TRUE(log.isMade());
        // Kept in an optional so that reset() can destroy the owner at a chosen moment, in the
        // middle of the load.
        std::optional<HistoryLoadAhead> started = HistoryLoadAhead::start(repo.path(), arguments, 5000);
        ASSERT_TRUE(log.waitUntilHeld());
        // The future is taken before the owner goes. Holding it gives access to the outcome but
        // does not keep the load alive.
        const QFuture<GitClient::History> result = started->result();
        started.reset();
        // The read is not released in this block, so the load can't finish by git simply reading
        // on to the end.
        ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
        try {
            // Waiting on a finished future rethrows the exception stored in it. The copy is needed
            // because waitForFinished can't be called on a const future; both share one result.
            QFuture<GitClient::History>(result).waitForFinished();
            FAIL() << "the load should have ended";
        } catch (const GitError& error) {
            EXPECT_EQ(error.message(), cancelledRunMessage());
        }
    }
}
