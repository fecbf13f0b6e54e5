#include "GitTrace.h"
#include "ModelTestSupport.h"
#include "platform/FileEventStream.h"
#include "support/Await.h"
#include "support/GTestQt.h"

#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(WatchSetup, FoldersGitIgnoresAreLeftUnwatchedUntilTheRulesChange) {
    TempRepo repo;
    repo.commitFile(QStringLiteral(".gitignore"), "node_modules/\n", QStringLiteral("ignore"));
    ASSERT_TRUE(QDir(repo.path()).mkpath(QStringLiteral("node_modules/pkg/lib")));
    repo.write(QStringLiteral("node_modules/pkg/lib/index.js"), "x");
    const auto model = makeModel(repo);
    await(model->reloadAll());
    await(model->startWatching());
    ASSERT_NE(model->fileWatcher(), nullptr);

    // Nothing watches the ignored tree, so writing there starts no git at all.
    GitTrace trace;
    repo.write(QStringLiteral("node_modules/pkg/lib/index.js"), "changed");
    spinFor(1500);
    EXPECT_TRUE(trace.commands().isEmpty());

    // The rule goes: git is asked again, and the folder is watched from then on.
    repo.write(QStringLiteral(".gitignore"), "");
    ASSERT_TRUE(waitUntil([&] {
        return trace.count(QStringLiteral("ls-files")) == 1 &&
               hasPath(*model, QStringLiteral("node_modules/pkg/lib/index.js")) && !model->hasRefreshTask();
    }));
    repo.write(QStringLiteral("node_modules/pkg/lib/new.js"), "n");
    EXPECT_TRUE(waitUntil([&] { return hasPath(*model, QStringLiteral("node_modules/pkg/lib/new.js")); }));
}

TEST(WatchSetup, AtTheWatchLimitTheModelSaysSoOnceAndStillSeesChanges) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("src/deep/a.txt"), "a\n", QStringLiteral("first"));
    const auto model = makeModel(repo);
    await(model->reloadAll());
    QSignalSpy notices(model.get(), &RepositoryModel::fileWatchingNoticeChanged);
    FileEventStream::setWatchLimitForTesting(3);
    await(model->startWatching());
    FileEventStream::setWatchLimitForTesting(-1);
    ASSERT_TRUE(waitUntil([&] { return model->fileWatchingNotice().has_value(); }));
    EXPECT_EQ(*model->fileWatchingNotice(), RepositoryModel::watchLimitMessage);
    model->setFileWatchingNotice(std::nullopt); // the window has shown it

    // Folders left unwatched are rescanned: the edit still shows, and the notice does not return.
    ASSERT_TRUE(waitUntil([&] { return !model->hasRefreshTask(); }));
    repo.write(QStringLiteral("src/deep/a.txt"), "edited\n");
    EXPECT_TRUE(waitUntil([&] { return hasPath(*model, QStringLiteral("src/deep/a.txt")); }));
    QDir(repo.path()).mkpath(QStringLiteral("more/folders"));
    repo.write(QStringLiteral("more/folders/b.txt"), "b\n");
    EXPECT_TRUE(waitUntil([&] { return hasPath(*model, QStringLiteral("more/folders/b.txt")); }));
    EXPECT_EQ(notices.count(), 2);
    EXPECT_FALSE(model->fileWatchingNotice().has_value());
}

TEST(WatchSetup, AnIgnoredFolderMadeLaterIsLetGoOf) {
    TempRepo repo;
    repo.commitFile(QStringLiteral(".gitignore"), "build/\n", QStringLiteral("ignore"));
    const auto model = makeModel(repo);
    await(model->reloadAll());
    await(model->startWatching());
    GitTrace trace;
    repo.write(QStringLiteral("build/out/a.o"), "a");
    ASSERT_TRUE(
        waitUntil([&] { return trace.count(QStringLiteral("ls-files")) >= 1 && !model->hasRefreshTask(); }));
    spinFor(1000);

    // Once git has named it, the build folder is no longer watched: compiling there starts no git.
    trace.clear();
    repo.write(QStringLiteral("build/out/a.o"), "changed");
    repo.write(QStringLiteral("build/out/b.o"), "b");
    spinFor(1500);
    EXPECT_TRUE(trace.commands().isEmpty());
}
