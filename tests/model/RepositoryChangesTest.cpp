/*
 * Checks how changed paths are sorted into kinds of repository change, and which folders have to
 * be watched to see them. The first tests pass made-up paths to a pure function, so nothing needs
 * to exist on disk. The plan tests feed real output of git rev-parse from an ordinary and from a
 * linked work tree to the parser, because the two differ in where the Git folder lies.
 */
#include "model/RepositoryModel.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

struct ClassificationCase {
    const char* path;
    int expected;
};

} // namespace

TEST(RepositoryChanges, ClassifiesPathsOfTheWorkTreeAndTheGitFolder) {
    const RepositoryChanges none;
    const RepositoryChanges wc = RepositoryChanges::WorkingCopy;
    // A moved branch or HEAD also changes what the work tree is compared with, so Refs comes
    // together with WorkingCopy.
    const RepositoryChanges refs = RepositoryChanges::Refs | RepositoryChanges::WorkingCopy;
    const RepositoryChanges stashes = RepositoryChanges::Stashes;
    // Some rows pin down precedence. A lock file counts for nothing even below refs/heads, and
    // refs/stash gives Stashes without Refs. "/r2/file" begins with the text "/r" but lies outside
    // it, so a plain prefix test is not enough. "/r/sub/.git/HEAD" belongs to a repository that is
    // not watched here.
    const QList<ClassificationCase> cases{
        {"/r/.git/index.lock", none.rawValue},
        {"/r/.git/refs/heads/main.lock", none.rawValue},
        {"/r/.git/objects/ab/cdef", none.rawValue},
        {"/r/.git/logs/HEAD", none.rawValue},
        {"/r/.git/index", wc.rawValue},
        {"/r/.git/refs/heads/main", refs.rawValue},
        {"/r/.git/HEAD", refs.rawValue},
        {"/r/.git/packed-refs", refs.rawValue},
        {"/r/.git/refs/stash", stashes.rawValue},
        {"/r/.git/rebase-merge/done", wc.rawValue},
        {"/r/.git/rebase-apply", wc.rawValue},
        {"/r/.git/MERGE_HEAD", wc.rawValue},
        {"/r/.git/CHERRY_PICK_HEAD", wc.rawValue},
        {"/r/.git/FETCH_HEAD", none.rawValue},
        {"/r/.git/config", none.rawValue},
        {"/r/.git", none.rawValue},
        {"/r/src/.DS_Store", none.rawValue},
        {"/r/src/main.c", wc.rawValue},
        {"/r/sub/.git/HEAD", none.rawValue},
        {"/r2/file", none.rawValue},
        {"/elsewhere/file", none.rawValue},
    };
    for (const ClassificationCase& c : cases) {
        // Each path is passed alone, so the result cannot be covered up by the kind of another
        // path.
        const RepositoryChanges changes = RepositoryChanges::fromPaths(
            {QString::fromUtf8(c.path)}, QStringLiteral("/r"), {QStringLiteral("/r/.git")});
        EXPECT_EQ(changes.rawValue, c.expected) << c.path;
    }

    // A nested repository's Git folder counts when it is one of the watched Git folders.
    EXPECT_EQ(RepositoryChanges::fromPaths({QStringLiteral("/r/sub/.git/HEAD")}, QStringLiteral("/r"),
                                           {QStringLiteral("/r/.git"), QStringLiteral("/r/sub/.git")}),
              refs);
}

TEST(RepositoryChanges, UnitesTheKindsOfABatch) {
    // The text file gives WorkingCopy, the object nothing and the stash ref Stashes, so the union
    // holds two kinds.
    const RepositoryChanges changes =
        RepositoryChanges::fromPaths({QStringLiteral("/r/a.txt"), QStringLiteral("/r/.git/objects/x"),
                                      QStringLiteral("/r/.git/refs/stash")},
                                     QStringLiteral("/r"), {QStringLiteral("/r/.git")});
    EXPECT_EQ(changes, RepositoryChanges(RepositoryChanges::WorkingCopy | RepositoryChanges::Stashes));
    EXPECT_TRUE(
        RepositoryChanges::fromPaths({}, QStringLiteral("/r"), {QStringLiteral("/r/.git")}).isEmpty());
}

TEST(WatchPlan, WatchesTheWorkTreeAloneWhenItHoldsTheGitFolder) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    // Git prints one line per option. In an ordinary work tree both lines name the same folder,
    // the second as a relative ".git", so the plan has to resolve and merge them.
    const QString output = repo.git({QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir"),
                                     QStringLiteral("--git-common-dir")});
    const auto plan = RepositoryModel::watchPlan(repo.path(), output);
    // The folder for temporary files may be reached through a symbolic link, so the expected paths
    // are canonical like those of the plan.
    const QString root = QDir(repo.path()).canonicalPath();
    EXPECT_EQ(plan.workTree, root);
    EXPECT_EQ(plan.gitDirectories, QStringList{root + QStringLiteral("/.git")});
    EXPECT_EQ(plan.watchedFolders, QStringList{root});
}

TEST(WatchPlan, WatchesALinkedWorkTreeThroughThreeFolders) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    TempRepo linkedParent(TempRepo::Kind::Empty);
    const QString linked = linkedParent.path() + QStringLiteral("/linked");
    // A linked work tree holds a .git file instead of a folder. Its own index and HEAD lie in
    // worktrees/linked of the main repository, and the branches in the common folder.
    repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-b"),
              QStringLiteral("side"), linked});
    const QString output = runGit(linked, {QStringLiteral("rev-parse"), QStringLiteral("--absolute-git-dir"),
                                           QStringLiteral("--git-common-dir")});
    const auto plan = RepositoryModel::watchPlan(linked, output);
    const QString commonDir = QDir(repo.path()).canonicalPath() + QStringLiteral("/.git");
    // Stops here on another size, since the lines below index the list.
    ASSERT_EQ(plan.watchedFolders.size(), 3) << plan.watchedFolders.join(u' ').toStdString();
    EXPECT_EQ(plan.watchedFolders[0], QDir(linked).canonicalPath());
    EXPECT_EQ(plan.watchedFolders[1], commonDir + QStringLiteral("/worktrees/linked"));
    EXPECT_EQ(plan.watchedFolders[2], commonDir);
}

TEST(WatchPlan, NothingToWatchWithoutOutput) {
    // An empty work tree is the sign that there is no plan.
    EXPECT_TRUE(RepositoryModel::watchPlan(QStringLiteral("/r"), QString()).workTree.isEmpty());
}
