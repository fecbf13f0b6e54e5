/*
 * Pins down the small value types that the git code passes around: status letters, tracking text,
 * working copy ids, the order of ref kinds and tree node comparison. The tests are mostly tables
 * of input and expected value and need no repository. Several rules hold between functions and not
 * within one, such as hasId agreeing with id, and equal tree nodes having equal hashes.
 */
#include "git/GitTypes.h"

#include "support/GTestQt.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(GitTypesTest, ChangeStatusReadsOnlyExactUpperCaseLetters) {
    // The whole string has to be a single known letter. git writes renames as R100, with a
    // similarity score, so a caller must cut the score off before asking; lower case and the empty
    // string give Unknown instead of an error.
    const QList<std::pair<QString, ChangeStatus>> cases{
        {"A", ChangeStatus::Added},    {"M", ChangeStatus::Modified},  {"D", ChangeStatus::Deleted},
        {"R", ChangeStatus::Renamed},  {"C", ChangeStatus::Copied},    {"T", ChangeStatus::TypeChanged},
        {"U", ChangeStatus::Unmerged}, {"?", ChangeStatus::Untracked}, {"X", ChangeStatus::Unknown},
        {"m", ChangeStatus::Unknown},  {"", ChangeStatus::Unknown},    {"R100", ChangeStatus::Unknown},
        {"!", ChangeStatus::Unknown},  {" ", ChangeStatus::Unknown},
    };
    for (const auto& [code, status] : cases)
        EXPECT_EQ(changeStatusFromCode(code), status) << code.toStdString();
}

TEST(GitTypesTest, TrackingTextSummarisesAheadAndBehind) {
    struct Case {
        qint64 ahead, behind;
        bool gone;
        QString text;
    };
    const QList<Case> cases{
        {2, 0, false, QStringLiteral("\u21912")},
        {0, 5, false, QStringLiteral("\u21935")},
        {1, 1, false, QStringLiteral("\u21911 \u21931")},
        {4, 0, true, "gone"},
        {0, 0, false, ""},
        {1234, 0, false, QStringLiteral("\u21911234")},
        {-3, 0, false, ""},
    };
    for (const Case& c : cases) {
        // A new row for each case, so no count or flag is carried over from the previous one.
        SidebarRef row;
        row.ahead = c.ahead;
        row.behind = c.behind;
        row.isUpstreamGone = c.gone;
        EXPECT_EQ(row.trackingText(), c.text) << c.ahead << "/" << c.behind;
    }
}

TEST(GitTypesTest, IdentitiesAndRefKindOrder) {
    // The two items differ in their area and nothing else, as happens when one file has both
    // staged and unstaged changes.
    const WorkingCopyItem staged{"a.txt", std::nullopt, ChangeStatus::Modified, WorkingCopyItem::Area::Staged,
                                 std::nullopt};
    const WorkingCopyItem unstaged{"a.txt", std::nullopt, ChangeStatus::Modified,
                                   WorkingCopyItem::Area::Unstaged, std::nullopt};
    EXPECT_EQ(staged.id(), "staged-a.txt");
    EXPECT_EQ(unstaged.id(), "unstaged-a.txt");
    EXPECT_EQ(
        WorkingCopyItem({"docs/a.txt", {}, ChangeStatus::Untracked, WorkingCopyItem::Area::Untracked, {}})
            .id(),
        "untracked-docs/a.txt");
    // Three entries give two: the repeated staged item collapses, while the area keeps the other
    // one apart. Equality and hash must both respect this.
    EXPECT_EQ((QSet<WorkingCopyItem>{staged, unstaged, staged}).size(), 2);
    // An id is matched without building it: exactly the texts id() gives.
    for (const QString& text : {QStringLiteral("staged-a.txt"), QStringLiteral("unstaged-a.txt"),
                                QStringLiteral("staged-a.tx"), QStringLiteral("staged-xa.txt"),
                                QStringLiteral("staged+a.txt"), QStringLiteral("a.txt"), QString()}) {
        // The near misses are a path cut short, an extra character, a wrong separator, a bare path
        // and an empty text. "unstaged-a.txt" also ends in "staged-a.txt", so comparing only the
        // end would match the wrong item.
        EXPECT_EQ(staged.hasId(text), staged.id() == text) << text.toStdString();
        EXPECT_EQ(unstaged.hasId(text), unstaged.id() == text) << text.toStdString();
    }

    // Ref lists can sort by this order, so moving an enumerator changes results. The raw numbers
    // follow it from 0 to 4, and a number outside that range gives no value instead of Other.
    EXPECT_LT(RefKind::Head, RefKind::LocalBranch);
    EXPECT_LT(RefKind::LocalBranch, RefKind::Tag);
    EXPECT_LT(RefKind::Tag, RefKind::RemoteBranch);
    EXPECT_LT(RefKind::RemoteBranch, RefKind::Other);
    EXPECT_EQ(refKindFromRaw(0), RefKind::Head);
    EXPECT_EQ(refKindFromRaw(4), RefKind::Other);
    EXPECT_FALSE(refKindFromRaw(5));
    EXPECT_FALSE(refKindFromRaw(-1));
}

TEST(GitTypesTest, TreeNodesCompareChildrenRecursively) {
    const TreeNode file{"src/a.c", "a.c", std::nullopt};
    const TreeNode folder{"src", "src", QList<TreeNode>{file}};
    // Changing the copy's child must leave the original as it was, or the two would still compare
    // equal below.
    TreeNode other = folder;
    EXPECT_EQ(folder, other);
    (*other.children)[0].name = "b.c";
    EXPECT_NE(folder, other);
    // An empty child list is an empty folder and no list is a file, so the two must not compare
    // equal even with the same path and name.
    EXPECT_NE(TreeNode({"src", "src", QList<TreeNode>{}}), TreeNode({"src", "src", std::nullopt}));
    EXPECT_EQ(qHash(folder), qHash(TreeNode(folder)));
}
