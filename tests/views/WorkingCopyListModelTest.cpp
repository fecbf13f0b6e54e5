/*
 * Checks a list model that shows working copy items under section rows, and how it turns a new
 * list of items into row changes. Tests pass lists to setItems and read the rows back as text
 * through shape, with a model tester in Fatal mode checking the signals on the way. Ticking a box
 * only sends a request to the staging handler; the row moves when a later setItems brings the item
 * in its new area. Ids join area and path, so one path can stand in both sections.
 */
#include "views/WorkingCopyListModel.h"

#include "support/GTestQt.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Area = WorkingCopyItem::Area;

// The status defaults to Modified for tests in which only the area and the path matter.
WorkingCopyItem file(const QString& path, Area area, ChangeStatus status = ChangeStatus::Modified) {
    WorkingCopyItem item;
    item.path = path;
    item.area = area;
    item.status = status;
    return item;
}

// The rows as text: "[Staged Changes]" for a section row, the path for a file row.
QStringList shape(const WorkingCopyListModel& model) {
    // The brackets keep a section row apart from a file that happens to have the same name.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString text = model.index(row).data().toString();
        rows << (model.isSection(row) ? u'[' + text + u']' : text);
    }
    return rows;
}

// One input list with the rows it must give; the name is printed when a check fails.
struct SectionCase {
    const char* name;
    QList<WorkingCopyItem> items;
    QStringList rows;
};

TEST(WorkingCopyListModelTest, SectionsFollowTheAreas) {
    // Unstaged and untracked files share the Changes section and keep the order of the input: m,
    // u, n is not regrouped by area. A section without files gets no row, so a clean working copy
    // has no rows at all.
    const QList<SectionCase> cases{
        {"clean", {}, {}},
        {"staged only", {file("a", Area::Staged)}, {"[Staged Changes]", "a"}},
        {"changes only",
         {file("m", Area::Unstaged), file("u", Area::Untracked, ChangeStatus::Untracked),
          file("n", Area::Unstaged)},
         {"[Changes]", "m", "u", "n"}},
        {"both, one path in each",
         {file("a", Area::Staged), file("a", Area::Unstaged), file("b", Area::Untracked)},
         {"[Staged Changes]", "a", "[Changes]", "a", "b"}},
    };
    for (const SectionCase& c : cases) {
        WorkingCopyListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setItems(c.items);
        EXPECT_EQ(shape(model), c.rows) << c.name;
        for (int row = 0; row < model.rowCount(); ++row) {
            const Qt::ItemFlags flags = model.flags(model.index(row));
            // Section rows must not be selectable; selection and arrow keys in an attached view
            // rely on that to pass over them.
            EXPECT_EQ(bool(flags & Qt::ItemIsSelectable), !model.isSection(row)) << c.name << " row " << row;
        }
    }
}

TEST(WorkingCopyListModelTest, CheckStateAsksAndStoresNothing) {
    WorkingCopyListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<std::pair<QString, bool>> requests;
    // The flag is the state asked for, not the current one: true means stage, false means unstage.
    model.setStagingHandler([&](const WorkingCopyItem& item, bool staged) {
        requests.append({item.id(), staged});
    });
    model.setItems({file("s", Area::Staged), file("u", Area::Untracked, ChangeStatus::Untracked)});

    // The rows are a section, s, a section, u, so the two files are found at rows 1 and 3 by their
    // ids.
    const QModelIndex staged = model.index(model.rowOfItem("staged-s"));
    const QModelIndex untracked = model.index(model.rowOfItem("untracked-u"));
    EXPECT_EQ(staged.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(untracked.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The label names what a click would do, so a staged file offers "Unstage".
    EXPECT_EQ(staged.data(WorkingCopyListModel::CheckboxLabelRole).toString(), "Unstage s");
    EXPECT_EQ(untracked.data(WorkingCopyListModel::CheckboxLabelRole).toString(), "Stage u");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // In Qt, false from setData means that nothing was changed. The request still reaches the
    // handler, and the box follows only when a reload shows that the staging worked.
    EXPECT_FALSE(model.setData(untracked, Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(staged, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole)); // a section row
    // Two entries from three calls: the one on the section row must not reach the handler.
    EXPECT_EQ(requests, (QList<std::pair<QString, bool>>{{"untracked-u", true}, {"staged-s", false}}));
    EXPECT_EQ(untracked.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(changed.count(), 0);
}

// A stage moves one row between the sections without a reset, so the selection and the scroll
// position of a long list stay; rows that only changed their status are updated in place.
TEST(WorkingCopyListModelTest, ReloadsApplyAsMovesNotResets) {
    WorkingCopyListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<WorkingCopyItem> items;
    for (int i = 0; i < 200; ++i)
        items << file(QStringLiteral("f%1").arg(i), Area::Unstaged);
    model.setItems(items);
    // A persistent index follows its row through moves but is lost in a reset. f150 starts at row
    // 151, below one section row, and must end at 152: two section rows and f100 now stand above
    // it, while f100 has left the files before it.
    const QPersistentModelIndex later(model.index(model.rowOfItem("unstaged-f150")));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QList<WorkingCopyItem> staged = items;
    // The list is in order, so position 100 is f100. It comes back at the front as staged, and
    // f151 gets a new status in the same reload.
    staged.removeAt(100);
    staged.prepend(file("f100", Area::Staged));
    for (WorkingCopyItem& item : staged)
        if (item.path == "f151")
            item.status = ChangeStatus::Deleted;
    model.setItems(staged);

    EXPECT_EQ(resets.count(), 0);
    // Just f151 changed in place. The move of f100 must not be reported as changed data.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(shape(model).mid(0, 4), (QStringList{"[Staged Changes]", "f100", "[Changes]", "f0"}));
    ASSERT_TRUE(later.isValid());
    EXPECT_EQ(later.data().toString(), "f150");
    EXPECT_EQ(later.row(), model.rowOfItem("unstaged-f150"));
    EXPECT_EQ(model.item(model.rowOfItem("unstaged-f151"))->status, ChangeStatus::Deleted);

    // Rows that change their order, or staging everything, are replaced in two steps at most (one
    // removal, one insertion), however many rows move: each step costs every attached view a pass
    // over all rows.
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
    QList<WorkingCopyItem> reversed(staged.rbegin(), staged.rend());
    model.setItems(reversed);
    // 200 files and two section rows; reversing the list neither loses nor doubles one.
    EXPECT_EQ(model.rowCount(), 202);
    QList<WorkingCopyItem> allStaged;
    for (int i = 0; i < 5000; ++i)
        allStaged << file(QStringLiteral("g%1").arg(i), Area::Unstaged);
    // Puts the 5000 files in as unstaged first. The counters are cleared afterwards, so they see
    // only the step that stages them all.
    model.setItems(allStaged);
    for (WorkingCopyItem& item : allStaged)
        item.area = Area::Staged;
    removals.clear();
    insertions.clear();
    // Staging changes every id from unstaged to staged, so no row can be kept: one removal and one
    // insertion have to cover all 5000.
    model.setItems(allStaged);
    EXPECT_EQ(shape(model).mid(0, 2), (QStringList{"[Staged Changes]", "g0"}));
    EXPECT_EQ(removals.count(), 1);
    EXPECT_EQ(insertions.count(), 1);
    // This spy was never cleared, so it covers every reload since the first.
    EXPECT_EQ(resets.count(), 0);
}

// Whatever a reload changes, the rows end as a fresh model would show them, and the signals on
// the way keep every attached view consistent (the tester checks each one).
TEST(WorkingCopyListModelTest, EveryReloadEndsOnTheNewRows) {
    // Every third file is staged, 20 against 40 unstaged, so both sections are filled and
    // neighbours in the list often belong to different ones.
    QList<WorkingCopyItem> base;
    for (int i = 0; i < 60; ++i)
        base << file(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')),
                     i % 3 ? Area::Unstaged : Area::Staged);
    // Takes the list by value, so base stays as it is. Position 31 is used below; 31 % 3 is 1, so
    // that file is unstaged and really moves.
    auto staging = [](QList<WorkingCopyItem> items, int at) {
        items[at].area = Area::Staged;
        return items;
    };
    QList<WorkingCopyItem> scattered = base;
    // Nine new files, at positions 0, 7 and so on up to 56. They stand among staged and unstaged
    // items alike, but all of them belong in Changes.
    for (int i = 0; i < 60; i += 7)
        scattered.insert(i, file(QStringLiteral("new%1").arg(i), Area::Untracked, ChangeStatus::Untracked));
    QList<WorkingCopyItem> allStaged = base;
    for (WorkingCopyItem& item : allStaged)
        item.area = Area::Staged;
    // Returning to base after a change also tests the way back: a file unstaged again, scattered
    // rows removed, a single row growing to sixty files.
    const QList<QList<WorkingCopyItem>> reloads{
        staging(base, 31),
        base,
        scattered,
        base,
        allStaged,
        base,
        {file("only", Area::Untracked)},
        base,
        QList<WorkingCopyItem>(base.rbegin(), base.rend()),
    };
    WorkingCopyListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setItems(base);
    for (const QList<WorkingCopyItem>& items : reloads) {
        model.setItems(items);
        // A model without history gives the expected rows, so they need not be written out for
        // each reload.
        WorkingCopyListModel fresh;
        fresh.setItems(items);
        ASSERT_EQ(shape(model), shape(fresh));
        // The text of a row shows neither area nor status, so the items are compared as well.
        for (int row = 0; row < model.rowCount(); ++row)
            ASSERT_EQ(model.item(row), fresh.item(row)) << row;
    }
}

} // namespace
