/*
 * Checks how the repository model lists, diffs and stages the files of a merge that git could not
 * finish. The fixture builds real history on two branches and starts the merge, then loads the
 * model once, so each test begins with the same four conflicted files. The tests look rows up by
 * path, ask the model for their diffs and compare them as short prefixed strings. Staging is
 * tested by resolving files in the work tree first, since that is what staging records.
 */
#include "OperationFixture.h"

namespace {

// A merge that stops with one conflict of each kind: both modified, both added, deleted by
// us and deleted by them.
class ConflictsTest : public OperationFixture {
protected:
    void SetUp() override {
        repo.write(QStringLiteral("both.txt"), "base\n");
        repo.write(QStringLiteral("deleted-by-us.txt"), "keep\n");
        repo.write(QStringLiteral("deleted-by-them.txt"), "keep\n");
        repo.commit(QStringLiteral("base"));
        // The side branch starts at the base commit, so both branches change the same ancestor.
        // Each path then meets a different pair of edits: both.txt is rewritten twice, added.txt
        // is created twice, and each deleted-by file is removed on one branch and rewritten on the
        // other.
        repo.git(
            {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("side")});
        repo.write(QStringLiteral("both.txt"), "theirs\n");
        repo.write(QStringLiteral("added.txt"), "theirs added\n");
        repo.write(QStringLiteral("deleted-by-us.txt"), "changed by them\n");
        repo.remove(QStringLiteral("deleted-by-them.txt"));
        repo.commit(QStringLiteral("side"));
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        repo.write(QStringLiteral("both.txt"), "ours\n");
        repo.write(QStringLiteral("added.txt"), "ours added\n");
        repo.remove(QStringLiteral("deleted-by-us.txt"));
        repo.write(QStringLiteral("deleted-by-them.txt"), "changed by us\n");
        repo.commit(QStringLiteral("main"));
        // git merge exits with a non-zero code when it leaves conflicts. A zero here would mean
        // the setup no longer conflicts and the tests below check nothing useful.
        EXPECT_NE(repo.gitStatus({QStringLiteral("merge"), QStringLiteral("side")}), 0);
        // Created after the merge has stopped, so the first load already sees the unmerged index
        // entries and the merge in progress.
        model = makeModel();
        loadAll(*model);
    }

    // Returns a copy of the row, so the result stays usable after the model reloads its list; an
    // unknown path gives nullopt.
    std::optional<WorkingCopyItem> find(const QString& path) const {
        for (const WorkingCopyItem& item : model->workingCopy())
            if (item.path == path)
                return item;
        return std::nullopt;
    }

    // The diff lines other than the file headers, as "+text", "-text" or " text".
    QStringList body(const QString& path) {
        const std::optional<WorkingCopyItem> conflict = find(path);
        // A missing row becomes a visible placeholder, so the comparison in the test fails with a
        // readable value instead of reading an empty optional.
        if (!conflict)
            return {QStringLiteral("<missing>")};
        return changedLines(await(model->diff(*conflict)), true);
    }

    std::shared_ptr<RepositoryModel> model;
};

TEST_F(ConflictsTest, EachConflictIsOneUnresolvedRowThatIsNotStaged) {
    const QStringList conflicts{QStringLiteral("added.txt"), QStringLiteral("both.txt"),
                                QStringLiteral("deleted-by-them.txt"), QStringLiteral("deleted-by-us.txt")};
    // Comparing ordered lists of ids checks three things at once: the rows come sorted by path, no
    // path appears twice although the index holds several stages for it, and the area in each id
    // is unstaged.
    QStringList ids;
    for (const WorkingCopyItem& item : model->workingCopy()) {
        ids.append(item.id());
        EXPECT_EQ(item.status, ChangeStatus::Unmerged) << item.id().toStdString();
    }
    QStringList expected;
    for (const QString& path : conflicts)
        expected.append(QStringLiteral("unstaged-") + path);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(model->stagedCount(), 0);
    EXPECT_EQ(model->operationState(), RepositoryOperationState::Merging);
}

TEST_F(ConflictsTest, TheDiffComparesTheWorkTreeWithOurSide) {
    // Our line is the context, the markers and their line are what the work tree adds.
    EXPECT_EQ(
        body(QStringLiteral("both.txt")),
        (QStringList{QStringLiteral("+<<<<<<< HEAD"), QStringLiteral(" ours"), QStringLiteral("+======="),
                     QStringLiteral("+theirs"), QStringLiteral("+>>>>>>> side")}));
    EXPECT_EQ(body(QStringLiteral("added.txt")),
              (QStringList{QStringLiteral("+<<<<<<< HEAD"), QStringLiteral(" ours added"),
                           QStringLiteral("+======="), QStringLiteral("+theirs added"),
                           QStringLiteral("+>>>>>>> side")}));
    // For an unmerged path, -2 makes git compare the work tree with stage 2 of the index, which is
    // our version. Without it git would print a combined diff of both sides, with two prefix
    // columns.
    EXPECT_TRUE(ran({QStringLiteral("--literal-pathspecs"), QStringLiteral("diff"), QStringLiteral("-2"),
                     QStringLiteral("--"), QStringLiteral("both.txt")}));
}

// One side deleted the file, the other changed it: git has nothing to compare, so the file that
// staging keeps is shown whole, under a line saying which side did what.
TEST_F(ConflictsTest, AModifyDeleteConflictShowsTheKeptFileAsAdded) {
    const struct {
        QString path;
        QString note;
        QString kept;
    } cases[] = {
        {QStringLiteral("deleted-by-us.txt"), QStringLiteral("Deleted by us, changed by them."),
         QStringLiteral("+changed by them")},
        {QStringLiteral("deleted-by-them.txt"), QStringLiteral("Deleted by them, changed by us."),
         QStringLiteral("+changed by us")},
    };
    for (const auto& c : cases) {
        const std::optional<WorkingCopyItem> conflict = find(c.path);
        ASSERT_TRUE(conflict) << c.path.toStdString();
        // The note takes the first place as a Meta line, and the ids must still run 0, 1, 2 and so
        // on without a gap, so the note has to be counted when lines are numbered.
        const QList<DiffLine> lines = await(model->diff(*conflict));
        ASSERT_FALSE(lines.isEmpty()) << c.path.toStdString();
        EXPECT_EQ(lines.first().kind, DiffLine::Kind::Meta);
        EXPECT_EQ(lines.first().text, c.note);
        EXPECT_EQ(changedLines(lines, true), QStringList{c.kept}) << c.path.toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].id, i);
        EXPECT_TRUE(
            ran({QStringLiteral("--literal-pathspecs"), QStringLiteral("diff"), QStringLiteral("--no-index"),
                 QStringLiteral("--"), QStringLiteral("/dev/null"), c.path}));
    }

    // Deleted in the work tree too: staging keeps nothing, so only the line is left.
    repo.remove(QStringLiteral("deleted-by-us.txt"));
    // Reloads so that the row passed to diff reflects the file now missing on disk. The index
    // entry is still unmerged, which is why the row can be found.
    await(model->loadWorkingCopy());
    const QList<DiffLine> gone = await(model->diff(*find(QStringLiteral("deleted-by-us.txt"))));
    ASSERT_EQ(gone.size(), 1);
    EXPECT_EQ(gone.first().text, QStringLiteral("Deleted by us, changed by them."));
}

TEST_F(ConflictsTest, StagingAConflictMarksItResolved) {
    // Three conflicts are settled by hand; deleted-by-us.txt is left as the merge wrote it, with
    // their text. Staging therefore adds that file back relative to HEAD and records
    // deleted-by-them.txt as a deletion, so all four end up as staged rows.
    repo.write(QStringLiteral("both.txt"), "resolved\n");
    repo.write(QStringLiteral("added.txt"), "resolved added\n");
    repo.remove(QStringLiteral("deleted-by-them.txt"));
    await(model->stage(model->workingCopy()));
    EXPECT_FALSE(model->operationError()) << model->operationError()->toStdString();

    QStringList ids;
    for (const WorkingCopyItem& item : model->workingCopy())
        ids.append(item.id());
    EXPECT_EQ(ids, (QStringList{QStringLiteral("staged-added.txt"), QStringLiteral("staged-both.txt"),
                                QStringLiteral("staged-deleted-by-them.txt"),
                                QStringLiteral("staged-deleted-by-us.txt")}));
    // Asks git itself, independently of the model: ls-files --unmerged prints an entry for each
    // path that still has conflict stages.
    EXPECT_EQ(repo.git({QStringLiteral("ls-files"), QStringLiteral("--unmerged")}), QString());
}

} // namespace
