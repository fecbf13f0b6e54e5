#include "git/CommitGraph.h"
#include "git/GitParser.h"
#include "support/GTestQt.h"
#include "support/TextFixtures.h"

#include <gtest/gtest.h>

// Long logs and wide graphs, the size of a large real history: read and laid out exactly.

namespace {

QString hashOf(int n) {
    return QStringLiteral("%1").arg(n, 40, 16, QLatin1Char('0'));
}

// A history, newest first, of `branches` lines of work that advance in turn, with a merge of a
// neighbouring line every so often and a line forking off now and then, so the graph is wide
// and its lanes keep changing.
QList<Commit> wideHistory(int count, int branches) {
    QList<Commit> oldestFirst;
    QList<int> tips(branches, -1);
    for (int n = 0; n < count; ++n) {
        const int line = (n * 7) % branches;
        Commit commit;
        commit.hash = hashOf(n + 1);
        if (tips[line] >= 0)
            commit.parents << oldestFirst[tips[line]].hash;
        else if (n > 0)
            commit.parents << oldestFirst[n - 1].hash; // a new line forks off the last commit
        const int other = (line + 1) % branches;
        if (n % 13 == 0 && tips[other] >= 0 && tips[other] != tips[line]) {
            commit.parents << oldestFirst[tips[other]].hash;
            tips[other] = -1; // merged: that line starts afresh later
        }
        const qint64 seconds = 1'700'000'000 + n * 60;
        commit.authorName = QStringLiteral("Author %1").arg(n % 17);
        commit.authorEmail = QStringLiteral("a%1@example.com").arg(n % 17);
        commit.authorDate = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        commit.committerName = QStringLiteral("Committer ü%1").arg(n % 5);
        commit.committerEmail = QStringLiteral("c%1@example.com").arg(n % 5);
        commit.committerDate = QDateTime::fromSecsSinceEpoch(seconds + 30, Qt::UTC);
        commit.treeHash = hashOf(1'000'000 + n);
        // Subjects of varied length, so records of every size follow each other.
        commit.subject = QStringLiteral("change %1: ").arg(n) + QString((n * 37) % 180, QLatin1Char('x'));
        oldestFirst << commit;
        tips[line] = n;
    }
    return QList<Commit>(oldestFirst.rbegin(), oldestFirst.rend());
}

// The log text git prints for these commits with the history format.
QString logText(const QList<Commit>& commits) {
    QString text;
    for (const Commit& c : commits)
        text += nulTerminated({c.hash, c.parents.join(QLatin1Char(' ')), c.authorName, c.authorEmail,
                               QString::number(c.authorDate.toSecsSinceEpoch()), c.committerName,
                               c.committerEmail, QString::number(c.committerDate.toSecsSinceEpoch()),
                               QString(), c.treeHash, c.subject});
    return text;
}

} // namespace

TEST(LargeHistory, ALongLogReadsAsEveryRecordInOrder) {
    const QList<Commit> commits = wideHistory(6000, 40);
    const QString text = logText(commits);
    ASSERT_GT(text.size(), 600'000) << "as long as a large history's log";
    const QList<Commit> read = GitParser::parseLog(text);
    ASSERT_EQ(read.size(), commits.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].hash, commits[i].hash);
        EXPECT_EQ(read[i].parents, commits[i].parents);
        EXPECT_EQ(read[i].authorName, commits[i].authorName);
        EXPECT_EQ(read[i].committerName, commits[i].committerName);
        EXPECT_EQ(read[i].committerDate, commits[i].committerDate);
        EXPECT_EQ(read[i].treeHash, commits[i].treeHash);
        EXPECT_EQ(read[i].subject, commits[i].subject);
        if (::testing::Test::HasFailure())
            break;
    }

    // A malformed record inside a long log is skipped without moving the records after it.
    QList<Commit> broken = commits;
    broken[3001].hash = QStringLiteral("not a hash");
    const QList<Commit> readBroken = GitParser::parseLog(logText(broken));
    ASSERT_EQ(readBroken.size(), commits.size() - 1);
    EXPECT_EQ(readBroken[3000].hash, commits[3000].hash);
    EXPECT_EQ(readBroken[3001].hash, commits[3002].hash);
    EXPECT_EQ(readBroken.last().hash, commits.last().hash);
}

TEST(LargeHistory, AWideGraphMatchesItsOwnPrefixes) {
    // A row depends only on the commits above it, so the layout of the first k commits is the
    // first k rows of the whole layout.
    const QList<Commit> commits = wideHistory(6000, 160);
    const QList<GraphRow> whole = CommitGraph::layout(commits);
    ASSERT_EQ(whole.size(), commits.size());
    int widest = 0;
    for (const GraphRow& row : whole)
        widest = std::max(widest, row.laneCount);
    ASSERT_GT(widest, 100) << "a wide graph";

    for (const qsizetype k : {qsizetype(50), qsizetype(777), qsizetype(2500), qsizetype(4999)}) {
        SCOPED_TRACE(k);
        const QList<GraphRow> prefix = CommitGraph::layout(commits.mid(0, k));
        ASSERT_EQ(prefix.size(), k);
        for (qsizetype i = 0; i < k; ++i)
            if (prefix[i] != whole[i]) {
                ADD_FAILURE() << "row " << i << " differs";
                break;
            }
    }

    // Each row's lanes below lead into the next row: what continues is drawn from its top.
    for (qsizetype i = 0; i + 1 < whole.size(); ++i) {
        for (const GraphLane& lane : whole[i].lanesAfter) {
            bool continues = false;
            for (const GraphSegment& segment : whole[i + 1].segments)
                continues = continues || (segment.fromAnchor == GraphSegment::Anchor::Top &&
                                          segment.fromLane == lane.lane && segment.color == lane.color);
            if (!continues) {
                ADD_FAILURE() << "lane " << lane.lane << " below row " << i << " is not continued";
                return;
            }
        }
    }
}

TEST(LargeHistory, RowsBuiltOneCommitAtATimeMatchTheWholeLayout) {
    // The history load lays rows out while git still writes; it must give what a layout of the
    // whole list gives.
    for (const int branches : {3, 160}) {
        SCOPED_TRACE(branches);
        const QList<Commit> commits = wideHistory(6000, branches);
        const QList<GraphRow> whole = CommitGraph::layout(commits);
        CommitGraph::LayoutBuilder builder;
        for (const Commit& commit : commits)
            builder.append(commit);
        const QList<GraphRow>& rows = builder.rows();
        ASSERT_EQ(rows.size(), whole.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i] != whole[i]) {
                ADD_FAILURE() << "row " << i << " differs";
                break;
            }
    }
}
