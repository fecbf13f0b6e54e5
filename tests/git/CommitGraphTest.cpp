/*
 * Checks how CommitGraph turns a list of commits, children before parents, into lanes and colours,
 * and into a list of commits broken up by month headers. The tests build Commit values by hand,
 * and most compare results after describe() has flattened them to strings, so a wrong lane shows
 * as a readable text difference. buildHistoryItems() takes the commits together with the rows
 * layout() made from those same commits, so the two must match index by index. Two tests change
 * process-wide state, the default locale and the TZ variable, and so must not overlap with other
 * work in the process that reads either.
 */
#include "git/CommitGraph.h"

#include "support/GTestQt.h"

#include <QLocale>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {
// Called without parents, this makes a root commit. The committer date stays unset, which is
// enough for tests that compare lanes and colours only.
Commit commit(const QString& hash, const QStringList& parents = {}) {
    Commit c;
    c.hash = hash;
    c.parents = parents;
    return c;
}

// The "Z" at the end of the text makes Qt read it as UTC. Parents stay empty; a test that needs
// links sets them afterwards.
Commit dated(const QString& hash, const QString& isoUtc) {
    Commit c = commit(hash);
    c.committerDate = QDateTime::fromString(isoUtc, Qt::ISODate);
    return c;
}

// There is no default case, so a compiler that checks switches can point out an enumerator added
// later; the '?' only answers for a value outside the enum.
char anchor(GraphSegment::Anchor a) {
    switch (a) {
    case GraphSegment::Anchor::Top:
        return 't';
    case GraphSegment::Anchor::Middle:
        return 'm';
    case GraphSegment::Anchor::Bottom:
        return 'b';
    }
    return '?';
}

// A row in one line: "node lane:colour | segments from>to:colour | lanes below | width".
QString describe(const GraphRow& row) {
    // Segments and lanes are printed in the order they are stored, so the expected strings pin
    // that order too.
    QStringList segments, after;
    // A line from the node on lane 0 to the bottom of lane 1 in colour 1 reads "0m>1b:1".
    for (const GraphSegment& s : row.segments)
        segments << QStringLiteral("%1%2>%3%4:%5")
                        .arg(s.fromLane)
                        .arg(anchor(s.fromAnchor))
                        .arg(s.toLane)
                        .arg(anchor(s.toAnchor))
                        .arg(s.color);
    for (const GraphLane& l : row.lanesAfter)
        after << QStringLiteral("%1:%2").arg(l.lane).arg(l.color);
    // An empty list leaves two spaces between the bars, as in "0:0 | 0t>0m:0 |  | 1" for a root
    // that ends the last lane.
    return QStringLiteral("%1:%2 | %3 | %4 | %5")
        .arg(row.nodeLane)
        .arg(row.nodeColor)
        .arg(segments.join(' '), after.join(' '))
        .arg(row.laneCount);
}

QStringList describe(const QList<GraphRow>& rows) {
    QStringList lines;
    for (const GraphRow& row : rows)
        lines << describe(row);
    return lines;
}

// A commit becomes "index hash"; a month header becomes "id title [lanes]", where the lanes are
// those that run through the header.
QStringList describe(const QList<HistoryItem>& items) {
    QStringList lines;
    for (const HistoryItem& item : items) {
        if (!item.isMonth()) {
            lines << QStringLiteral("%1 %2").arg(item.index).arg(item.hash);
            continue;
        }
        QStringList lanes;
        for (const GraphLane& l : item.lanes)
            lanes << QStringLiteral("%1:%2").arg(l.lane).arg(l.color);
        lines << QStringLiteral("%1 %2 [%3]").arg(item.id(), item.title, lanes.join(' '));
    }
    return lines;
}
} // namespace

TEST(CommitGraphTest, LaysOutAMergeOfTwoBranches) {
    const QList<Commit> commits{commit("M", {"C", "D"}), commit("C", {"B"}), commit("D", {"B"}),
                                commit("B", {"A"}), commit("A")};
    // M's first parent C inherits lane 0 and colour 0, while D opens lane 1 with colour 1. D then
    // keeps lane 1 for its own first parent B although lane 0 waits for B too, so the two lines
    // meet only at B's row. That row is still 2 wide because lane 1 enters it from above. Within a
    // row, segments from the top come first in lane order, then those leaving the node in parent
    // order.
    EXPECT_EQ(describe(CommitGraph::layout(commits)), QStringList({
                                                          "0:0 | 0m>0b:0 0m>1b:1 | 0:0 1:1 | 2",
                                                          "0:0 | 0t>0m:0 1t>1b:1 0m>0b:0 | 0:0 1:1 | 2",
                                                          "1:1 | 0t>0b:0 1t>1m:1 1m>1b:1 | 0:0 1:1 | 2",
                                                          "0:0 | 0t>0m:0 1t>0m:1 0m>0b:0 | 0:0 | 2",
                                                          "0:0 | 0t>0m:0 |  | 1",
                                                      }));
}

TEST(CommitGraphTest, EmptyAndSingleRootHistories) {
    EXPECT_TRUE(CommitGraph::layout({}).isEmpty());
    EXPECT_TRUE(CommitGraph::buildHistoryItems({}, {}).isEmpty());

    const QList<Commit> root{dated("A", "2024-03-15T12:00:00Z")};
    const auto rows = CommitGraph::layout(root);
    // Stops the test here on a wrong size, since rows[0] is read next.
    ASSERT_EQ(rows.size(), 1);
    // With no child above and no parent below there is nothing to draw but the node, yet the row
    // is one lane wide.
    EXPECT_EQ(rows[0], (GraphRow{0, 0, {}, {}, 1}));
    EXPECT_EQ(describe(CommitGraph::buildHistoryItems(root, rows)),
              QStringList({"month-0 MARCH 2024 []", "0 A"}));
}

TEST(CommitGraphTest, ParentOutsideTheListKeepsItsLaneOpen) {
    // The history was cut: B's parent never appears, so its lane runs on past the last row.
    const auto rows = CommitGraph::layout({commit("C", {"B"}), commit("B", {"X"})});
    EXPECT_EQ(describe(rows.last()), "0:0 | 0t>0m:0 0m>0b:0 | 0:0 | 1");
}

TEST(CommitGraphTest, MergeJoinsALaneThatAlreadyWaitsForItsParent) {
    // T waits for P on lane 0; the merge M (parents Q, P) bends into lane 0 in its colour and
    // opens nothing, so the next new lane (R's) still gets colour 2.
    const QList<Commit> commits{commit("T", {"P"}), commit("M", {"Q", "P"}), commit("R", {"S"})};
    EXPECT_EQ(describe(CommitGraph::layout(commits)), QStringList({
                                                          "0:0 | 0m>0b:0 | 0:0 | 1",
                                                          "1:1 | 0t>0b:0 1m>1b:1 1m>0b:0 | 0:0 1:1 | 2",
                                                          "2:2 | 0t>0b:0 1t>1b:1 2m>2b:2 | 0:0 1:1 2:2 | 3",
                                                      }));
}

TEST(CommitGraphTest, OctopusMergeOpensALaneAndAColourPerFurtherParent) {
    const QList<Commit> commits{commit("O", {"A", "B", "C"}), commit("C"), commit("B"), commit("A")};
    // The further parents B and C take lanes 1 and 2. They are listed in reverse, so lanes close
    // from the right. C's row is 3 wide although two lanes remain below it, because the width also
    // counts lanes that end at the node.
    EXPECT_EQ(describe(CommitGraph::layout(commits)), QStringList({
                                                          "0:0 | 0m>0b:0 0m>1b:1 0m>2b:2 | 0:0 1:1 2:2 | 3",
                                                          "2:2 | 0t>0b:0 1t>1b:1 2t>2m:2 | 0:0 1:1 | 3",
                                                          "1:1 | 0t>0b:0 1t>1m:1 | 0:0 | 2",
                                                          "0:0 | 0t>0m:0 |  | 1",
                                                      }));
}

TEST(CommitGraphTest, FreedMiddleLaneIsReusedWithANewColourAndTrailingLanesGo) {
    const QList<Commit> commits{commit("A", {"Z"}), commit("B", {"Y"}), commit("C", {"X"}),
                                commit("Y"),        commit("D", {"W"}), commit("X")};
    // No lane waits for D, so it needs a free one and gets the gap Y left at lane 1. Its colour is
    // 3, the next unused number, rather than the 1 that lane had before. A gap in the middle is
    // kept so that lines to its right don't shift; only free lanes at the right end are dropped.
    EXPECT_EQ(describe(CommitGraph::layout(commits)),
              QStringList({
                  "0:0 | 0m>0b:0 | 0:0 | 1", "1:1 | 0t>0b:0 1m>1b:1 | 0:0 1:1 | 2",
                  "2:2 | 0t>0b:0 1t>1b:1 2m>2b:2 | 0:0 1:1 2:2 | 3",
                  "1:1 | 0t>0b:0 1t>1m:1 2t>2b:2 | 0:0 2:2 | 3",     // lane 1 ends, lane 2 stays put
                  "1:3 | 0t>0b:0 2t>2b:2 1m>1b:3 | 0:0 1:3 2:2 | 3", // a new line takes lane 1, colour 3
                  "2:2 | 0t>0b:0 1t>1b:3 2t>2m:2 | 0:0 1:3 | 3",     // trailing lane 2 is trimmed
              }));
}

TEST(CommitGraphTest, ColourNumbersAreNeverWrapped) {
    QList<Commit> tips;
    // None of the parents is listed, so no lane is ever freed and tip i lands on lane i with
    // colour i. The thirteenth tip must report 12; numbering that started over after twelve
    // colours would give 0.
    for (int i = 0; i < 13; ++i)
        tips << commit(QStringLiteral("T%1").arg(i), {QStringLiteral("P%1").arg(i)});
    const auto rows = CommitGraph::layout(tips);
    EXPECT_EQ(rows.last().nodeLane, 12);
    EXPECT_EQ(rows.last().nodeColor, 12);
    EXPECT_EQ(rows.last().lanesAfter.size(), 13);
}

TEST(CommitGraphTest, AllocateLaneTakesTheLowestFreeSlotOrAppends) {
    // std::nullopt marks a free slot. Slots 1 and 3 are free here, and the lower one wins.
    CommitGraph::LaneSlots lanes{QString("a"), std::nullopt, QString("c"), std::nullopt};
    QList<int> colors{0, 1, 2, 3};
    EXPECT_EQ(CommitGraph::allocateLane(lanes, colors), 1);
    lanes = {QString("a")};
    colors = {5};
    EXPECT_EQ(CommitGraph::allocateLane(lanes, colors), 1);
    EXPECT_EQ(lanes.size(), 2);
    // Appending grows both lists together, so one index stays valid for both; the new colour entry
    // starts at 0.
    EXPECT_EQ(colors, QList<int>({5, 0}));
}

TEST(CommitGraphTest, MonthHeadersStartEachRunOfAMonthAndCarryTheLanesAbove) {
    // The year is part of the month (March of two years, December then January), and a month
    // that comes back after another (out-of-order committer dates) gets a header of its own.
    // F's second parent is not listed, so lane 1 runs through every later header.
    QList<Commit> commits{dated("F", "2024-03-02T10:00:00Z"), dated("E", "2024-03-01T10:00:00Z"),
                          dated("D", "2023-03-20T10:00:00Z"), dated("C", "2023-12-31T23:59:59Z"),
                          dated("B", "2024-01-01T00:00:00Z"), dated("A", "2023-12-05T10:00:00Z")};
    // dated() leaves parents empty, so the links are added here. The loop below joins each commit
    // to the next and stops at index 4, which keeps i + 1 in range and leaves A as the root.
    commits[0].parents = {"E", "X"};
    for (int i = 1; i < 5; ++i)
        commits[i].parents = {commits[i + 1].hash};
    const auto items = CommitGraph::buildHistoryItems(commits, CommitGraph::layout(commits));
    // A header's id carries the index of the commit under it, which keeps the two DECEMBER 2023
    // headers apart as month-3 and month-5. The first header has no lanes, as nothing lies above
    // it, and E gets no header because it shares F's month. C and B are one second apart across
    // the new year in UTC, so this list holds for a system time zone of UTC.
    EXPECT_EQ(describe(items), QStringList({
                                   "month-0 MARCH 2024 []",
                                   "0 F",
                                   "1 E",
                                   "month-2 MARCH 2023 [0:0 1:1]",
                                   "2 D",
                                   "month-3 DECEMBER 2023 [0:0 1:1]",
                                   "3 C",
                                   "month-4 JANUARY 2024 [0:0 1:1]",
                                   "4 B",
                                   "month-5 DECEMBER 2023 [0:0 1:1]",
                                   "5 A",
                               }));
}

TEST(CommitGraphTest, MonthTitlesFollowTheLocale) {
    // The month standing alone: Russian puts the genitive form inside a date ("марта"), not here.
    struct Case {
        QLocale locale;
        QString title;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "MARCH 2024"},
        {QLocale(QLocale::German, QLocale::Germany), "MÄRZ 2024"},
        {QLocale(QLocale::Russian, QLocale::Russia), "МАРТ 2024"},
    };
    // A default-constructed QLocale takes the default in force at this moment, so this has to come
    // before the loop.
    const QLocale saved;
    const QList<Commit> commits{dated("A", "2024-03-15T12:00:00Z")};
    for (const Case& c : cases) {
        // The title is made inside buildHistoryItems(), so the default must be switched before
        // that call.
        QLocale::setDefault(c.locale);
        const auto items = CommitGraph::buildHistoryItems(commits, CommitGraph::layout(commits));
        // EXPECT rather than ASSERT: a mismatch must not leave the test before the saved locale is
        // put back.
        EXPECT_EQ(items.first().title, c.title) << c.locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

TEST(CommitGraphTest, MonthsAreThoseOfTheSystemTimeZone) {
    // 23:30 UTC on the last day of March is already April two hours east.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Changing the variable alone doesn't make the C library read it again; tzset() does.
    tzset();
    const QList<Commit> commits{dated("A", "2024-03-31T23:30:00Z")};
    // The title is worked out here, while Berlin time is in force: 23:30 UTC is 01:30 on 1 April
    // in summer time. The check further down only compares the finished string.
    const auto items = CommitGraph::buildHistoryItems(commits, CommitGraph::layout(commits));
    qputenv("TZ", savedTz);
    tzset();
    EXPECT_EQ(items.first().title, "APRIL 2024");
}
