#include "GitTrace.h"
#include "ModelTestSupport.h"
#include "platform/FileEventStream.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/HeldRead.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// The inodes of the folders this process watches through inotify, as the kernel lists them.
QSet<quint64> watchedInodes() {
    QSet<quint64> inodes;
    const QDir descriptors(QStringLiteral("/proc/self/fdinfo"));
    for (const QString& name : descriptors.entryList(QDir::Files)) {
        QFile info(descriptors.filePath(name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (!line.startsWith("inotify wd:"))
                continue;
            const qsizetype at = line.indexOf(" ino:");
            if (at >= 0)
                inodes.insert(line.mid(at + 5, line.indexOf(' ', at + 5) - at - 5).toULongLong(nullptr, 16));
        }
    }
    return inodes;
}

quint64 inodeOf(const QString& path) {
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}
} // namespace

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

TEST(WatchSetup, TheObjectStoreIsLeftUnwatchedWhileRefsAndTheIndexAreSeen) {
    // The usual .git inside the work tree, and a linked work tree whose Git folders lie outside it.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked work tree" : "work tree");
        TempRepo main;
        main.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
        TempRepo linkedParent(TempRepo::Kind::Empty);
        QString workTree = main.path();
        if (linked) {
            workTree = linkedParent.path() + QStringLiteral("/linked");
            main.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"),
                      QStringLiteral("-b"), QStringLiteral("side"), workTree});
        }
        const QString objects = main.filePath(QStringLiteral(".git/objects"));
        const QString someObjects =
            QDir(objects)
                .entryInfoList({QStringLiteral("??")}, QDir::Dirs | QDir::NoDotAndDotDot)
                .value(0)
                .filePath();
        ASSERT_FALSE(someObjects.isEmpty());
        const auto model = RepositoryModel::create(workTree, std::nullopt);
        await(model->reloadAll());
        await(model->startWatching());
        ASSERT_NE(model->fileWatcher(), nullptr);

        const QSet<quint64> watched = watchedInodes();
        for (const QString& folder : {QStringLiteral(".git"), QStringLiteral(".git/refs/heads")})
            EXPECT_TRUE(watched.contains(inodeOf(main.filePath(folder)))) << folder.toStdString();
        for (const QString& folder : {objects, someObjects, main.filePath(QStringLiteral(".git/logs"))})
            EXPECT_FALSE(watched.contains(inodeOf(folder))) << folder.toStdString();

        // git writing objects (new ones, in a new folder, and old ones again) starts no git here.
        GitTrace trace;
        runGit(workTree, {QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")},
               "new object\n");
        runGit(workTree, {QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("a.txt")});
        spinFor(1000);
        EXPECT_TRUE(trace.commands().isEmpty());

        // The index and the refs still are.
        runGit(workTree, {QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"),
                          QStringLiteral("a.txt")});
        EXPECT_TRUE(waitUntil([&] { return hasPath(*model, QStringLiteral("a.txt")); }));
        runGit(workTree, {QStringLiteral("branch"), QStringLiteral("other")});
        EXPECT_TRUE(waitUntil([&] {
            const QList<SidebarRef> branches = model->localBranches();
            return std::any_of(branches.cbegin(), branches.cend(),
                               [](const SidebarRef& branch) { return branch.ref.name == u"other"; });
        }));
        model->stopWatching();
    }
}

TEST(WatchSetup, AWorkingCopyLoadBegunWhileTheWatchIsSetUpReadsOnceItIsUp) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first"));
    const auto model = makeModel(repo);
    // The setup asks git which folders it ignores, which opens the rules: held there, the watch
    // is not up.
    HeldRead rules(repo.path(), QStringLiteral(".gitignore"));
    ASSERT_TRUE(rules.isMade());
    GitTrace trace;
    QCoro::Task<> watching = model->startWatching();
    QCoro::Task<> loading = model->loadWorkingCopy();
    ASSERT_TRUE(waitUntil([&] { return trace.count(QStringLiteral("ls-files")) == 1; }));
    // Before the watch is up, so only a status read after it sees this.
    repo.write(QStringLiteral("a.txt"), "edited\n");
    spinFor(300);
    EXPECT_EQ(trace.count(QStringLiteral("status")), 0);
    rules.release();
    await(std::move(loading));
    await(std::move(watching));
    ASSERT_NE(model->fileWatcher(), nullptr);
    EXPECT_TRUE(hasPath(*model, QStringLiteral("a.txt")));
}
