#include "views/HistoryListModel.h"

#include "support/GTestQt.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

Commit commit(const QString& hash, const QString& subject, const QString& author = QStringLiteral("Ann"),
              QList<GitRef> refs = {}) {
    Commit c;
    c.hash = hash;
    c.subject = subject;
    c.authorName = author;
    c.authorEmail = QStringLiteral("someone@example.com");
    c.committerName = QStringLiteral("Cecil Committer");
    c.refs = std::move(refs);
    c.body = QStringLiteral("body text");
    return c;
}

GitRef ref(const QString& fullName) {
    return *GitRef::fromFullName(fullName);
}

QStringList hashes(const QList<HistoryItem>& items) {
    QStringList result;
    for (const HistoryItem& item : items)
        result << (item.isMonth() ? QStringLiteral("[") + item.title + u']' : item.hash.left(4));
    return result;
}

QList<Commit> sampleCommits() {
    return {
        commit("abc10000", "Fix parser"),
        commit("f00d0000", "Add ABC support"),
        commit("1234abc0", "Tidy up", "Bob Abcott"),
        commit("5678abcd", "Release", "Cy", {ref("refs/tags/v1-abc"), ref("refs/heads/main")}),
        commit("9999ffff", "Something else", "Dee", {ref("refs/remotes/origin/zzz")}),
        commit("8888eeee", "Über straße", "Édith"),
    };
}

// Month headers for the commits, one per two commits, and a graph row each.
struct Snapshot {
    QList<Commit> commits;
    QList<GraphRow> graph;
    QList<HistoryItem> items;
};

Snapshot snapshot(const QList<Commit>& commits) {
    Snapshot s;
    s.commits = commits;
    for (qsizetype i = 0; i < commits.size(); ++i) {
        GraphRow row;
        row.nodeLane = int(i % 2);
        s.graph.append(row);
        if (i % 2 == 0)
            s.items.append(
                HistoryItem::month(QStringLiteral("month-%1").arg(i), QStringLiteral("M%1").arg(i), {}));
        s.items.append(HistoryItem::commit(i, commits[i].hash));
    }
    return s;
}

} // namespace

TEST(HistoryListModel, SearchMatchesSubjectAuthorHashPrefixOrRefName) {
    const QList<Commit> commits = sampleCommits();
    struct Case {
        const char* query;
        QStringList expected;
    } cases[] = {
        // Any letter case in subject, author and ref short names; the hash only as a prefix.
        {"ABC", {"abc1", "f00d", "1234", "5678"}},
        {"abc1", {"abc1"}},
        {"234a", {}},       // from the middle of a hash: no match through the hash
        {"F00D", {"f00d"}}, // a hash prefix typed in capitals
        {"main", {"5678"}},
        {"origin", {"9999"}}, // a remote branch's short name has its remote
        {"remotes", {}},      // full ref names are not searched
        {"body", {}},         // nor the body
        {"cecil", {}},        // nor the committer
        {"example", {}},      // nor e-mail addresses
        {"STRAßE", {"8888"}},
        {"édith", {"8888"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hashes(HistoryListModel::search(commits, c.query)), c.expected) << c.query;
}

TEST(HistoryListModel, BlanksAroundTheQueryAreNotPartOfIt) {
    EXPECT_EQ(HistoryListModel::trimmedQuery(QStringLiteral("  \t\u00a0fix\u2003 ")), QStringLiteral("fix"));
    EXPECT_EQ(HistoryListModel::trimmedQuery(QStringLiteral("   ")), QString());
    EXPECT_EQ(HistoryListModel::trimmedQuery(QStringLiteral("\nfix\n")), QStringLiteral("\nfix\n"));

    HistoryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const Snapshot s = snapshot(sampleCommits());
    model.setHistory(s.commits, s.graph, s.items);
    // Only spaces: the full history with its month headers and graph.
    model.setSearchText(QStringLiteral("   "));
    EXPECT_FALSE(model.isSearching());
    EXPECT_EQ(model.rowCount(), 9);
    EXPECT_NE(model.graphRow(1), nullptr);

    model.setSearchText(QStringLiteral(" abc "));
    EXPECT_TRUE(model.isSearching());
    EXPECT_EQ(hashes(model.displayedItems()), QStringList({"abc1", "f00d", "1234", "5678"}));
    EXPECT_EQ(model.graphRow(0), nullptr); // no graph while searching
    EXPECT_EQ(model.commit(2)->hash, QStringLiteral("1234abc0"));

    model.setSearchText(QString());
    EXPECT_EQ(hashes(model.displayedItems()),
              QStringList({"[M0]", "abc1", "f00d", "[M2]", "1234", "5678", "[M4]", "9999", "8888"}));
    EXPECT_NE(model.graphRow(1), nullptr);
}

TEST(HistoryListModel, ARefreshReplacesOnlyTheRowsThatChanged) {
    HistoryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const Snapshot first = snapshot(sampleCommits());
    EXPECT_TRUE(model.setHistory(first.commits, first.graph, first.items));

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The same history loaded again: nothing changes.
    EXPECT_FALSE(model.setHistory(first.commits, first.graph, first.items));
    EXPECT_EQ(removed.count() + inserted.count() + reset.count(), 0);

    // A changed subject in the fourth commit: the rows from it on are replaced, those above stay.
    QList<Commit> changed = sampleCommits();
    changed[3].subject = QStringLiteral("Release 2");
    const Snapshot second = snapshot(changed);
    EXPECT_TRUE(model.setHistory(second.commits, second.graph, second.items));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 5);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 5);
    EXPECT_EQ(model.commit(5)->subject, QStringLiteral("Release 2"));

    // A new commit on top shifts every row.
    QList<Commit> grown = changed;
    grown.prepend(commit("77770000", "Newest"));
    const Snapshot third = snapshot(grown);
    model.setHistory(third.commits, third.graph, third.items);
    EXPECT_EQ(removed.last()[1].toInt(), 1);
    EXPECT_EQ(model.commit(1)->hash, QStringLiteral("77770000"));
    EXPECT_EQ(model.rowCount(), int(third.items.size()));
}

TEST(HistoryListModel, IndicesOutsideTheListsReadAsNothing) {
    HistoryListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Items naming commits past the end of both lists, and a graph shorter than the commits.
    const QList<Commit> commits = sampleCommits().first(2);
    const QList<GraphRow> graph{GraphRow{}};
    const QList<HistoryItem> items{
        HistoryItem::commit(0, commits[0].hash), HistoryItem::commit(1, commits[1].hash),
        HistoryItem::commit(7, QStringLiteral("gone")), HistoryItem::commit(-1, QStringLiteral("negative"))};
    model.setHistory(commits, graph, items);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_NE(model.graphRow(0), nullptr);
    EXPECT_EQ(model.graphRow(1), nullptr);
    EXPECT_EQ(model.commit(2), nullptr);
    EXPECT_EQ(model.commit(3), nullptr);
    EXPECT_EQ(model.item(4), nullptr);
    EXPECT_EQ(model.item(-1), nullptr);
    EXPECT_FALSE(model.data(model.index(2), Qt::DisplayRole).isValid());
    EXPECT_EQ(model.rowOfHash(QStringLiteral("gone")), 2);
}
