#include "ModelTestSupport.h"
#include "model/AppState.h"
#include "model/FileWatcher.h"
#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/ScriptedGh.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/types.h>

namespace {

// The pid a stand-in wrote, once it has.
pid_t pidIn(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : 0;
}

// No such process, or a zombie left to its parent (git's hook, once git has gone).
bool hasEnded(pid_t pid) {
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

// The window that owns the state can close while an open is still running; the open's task
// then resumes with the state gone and must leave everything alone.
TEST(AppStateLifetime, AStateDestroyedWhileOpeningIsNotTouchedAgain) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    const auto lastRepository = [] {
        return QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel"))
            .value(AppState::lastRepositoryKey);
    };
    QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel")).clear();

    {
        SCOPED_TRACE("destroyed while the folder is probed");
        auto state = std::make_unique<AppState>(std::optional<GitHubCLI>());
        QCoro::Task<> task = state->openRepository(repo.path());
        state.reset();
        await(std::move(task));
        EXPECT_FALSE(lastRepository().isValid());
    }
    {
        SCOPED_TRACE("destroyed while the new model loads");
        auto state = std::make_unique<AppState>(std::optional<GitHubCLI>());
        std::shared_ptr<RepositoryModel> model;
        QObject::connect(state.get(), &AppState::repositoryChanged, [&] { model = state->repository(); });
        QCoro::Task<> task = state->openRepository(repo.path());
        ASSERT_TRUE(waitUntil([&] { return model != nullptr; }));
        state.reset();
        await(std::move(task));
        EXPECT_EQ(model->fileWatcher(), nullptr) << "a model nobody shows is never watched";
    }
    QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel")).clear();
}

// The repository a window leaves may still be loading: here its `git status` waits on an
// fsmonitor hook and its pull-request list on a gh hung on the network. Leaving it ends both
// children, and the model with its history is freed.
TEST(AppStateLifetime, LeavingARepositoryEndsItsChildrenAndFreesItsModel) {
    QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel")).clear();
    for (const bool byOpeningAnother : {true, false}) {
        SCOPED_TRACE(byOpeningAnother ? "another repository is opened" : "the window closes");
        TempRepo left, next;
        left.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
        next.commitFile(QStringLiteral("b.txt"), "b", QStringLiteral("second"));
        // Both stand-ins wait only while their folder exists, so neither outlives the test.
        QTemporaryDir hookFolder(TestEnvironment::scratchRoot() + QStringLiteral("/fsmonitor-XXXXXX"));
        const QString hook = hookFolder.filePath(QStringLiteral("hook"));
        {
            QFile file(hook);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\ndir=\"$(dirname \"$0\")\"\necho $$ > \"$dir/pid\"\n"
                       "while [ -d \"$dir\" ]; do sleep 0.05; done\n");
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        left.git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook});
        ScriptedGh gh("echo $$ > \"$dir/pid\"\nwhile [ -d \"$dir\" ]; do sleep 0.05; done\n");

        auto state = std::make_unique<AppState>(GitHubCLI(gh.executable(), gh.directory()));
        QCoro::Task<> opening = state->openRepository(left.path());
        ASSERT_TRUE(waitUntil([&] { return state->repository() != nullptr; }));
        const std::weak_ptr<RepositoryModel> model = state->repository();
        // As the pull-request list starts it: a task nobody awaits.
        state->repository()->loadPullRequests();
        const QString ghPid = gh.directory() + QStringLiteral("/pid");
        const QString hookPid = hookFolder.filePath(QStringLiteral("pid"));
        ASSERT_TRUE(waitUntil([&] { return pidIn(ghPid) > 0 && pidIn(hookPid) > 0; }));

        if (byOpeningAnother) {
            await(state->openRepository(next.path()));
            EXPECT_EQ(state->repository()->url(), next.path());
        } else {
            state.reset();
        }
        EXPECT_TRUE(waitUntil([&] { return model.expired(); })) << "the left model is still held";
        EXPECT_TRUE(waitUntil([&] { return hasEnded(pidIn(ghPid)); })) << "gh still runs";
        EXPECT_TRUE(waitUntil([&] { return hasEnded(pidIn(hookPid)); })) << "git's hook still runs";
        errno = 0;
        EXPECT_EQ(::kill(pidIn(ghPid), 0), -1) << "gh is left a zombie";
    }
    QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel")).clear();
}

// A change the user asked for is not cut off by leaving its repository: git stopped halfway through
// a checkout or a merge would leave the work tree half written. The commit here waits in its
// pre-commit hook; the loads' children end once it is done, and the model is freed.
TEST(AppStateLifetime, AnOperationRunningWhenItsRepositoryIsLeftRunsToItsEnd) {
    QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel")).clear();
    TempRepo left, next;
    left.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    next.commitFile(QStringLiteral("b.txt"), "b", QStringLiteral("second"));
    left.write(QStringLiteral("a.txt"), "changed");
    left.git({QStringLiteral("add"), QStringLiteral("a.txt")});
    QTemporaryDir gateFolder(TestEnvironment::scratchRoot() + QStringLiteral("/gate-XXXXXX"));
    const QString hookPid = gateFolder.filePath(QStringLiteral("pid"));
    const QString gate = gateFolder.filePath(QStringLiteral("open"));
    {
        QFile file(left.path() + QStringLiteral("/.git/hooks/pre-commit"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho $$ > '" + hookPid.toUtf8() + "'\nwhile [ ! -e '" + gate.toUtf8() +
                   "' ] && [ -d '" + gateFolder.path().toUtf8() + "' ]; do sleep 0.05; done\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ScriptedGh gh("echo $$ > \"$dir/pid\"\nwhile [ -d \"$dir\" ]; do sleep 0.05; done\n");

    auto state = std::make_unique<AppState>(GitHubCLI(gh.executable(), gh.directory()));
    await(state->openRepository(left.path()));
    const std::weak_ptr<RepositoryModel> model = state->repository();
    state->repository()->loadPullRequests();
    const QString ghPid = gh.directory() + QStringLiteral("/pid");
    state->repository()->setCommitSubject(QStringLiteral("kept"));
    QCoro::Task<> committing = state->repository()->commit(false);
    ASSERT_TRUE(waitUntil([&] { return pidIn(ghPid) > 0 && pidIn(hookPid) > 0; }));

    await(state->openRepository(next.path()));
    EXPECT_FALSE(hasEnded(pidIn(hookPid))) << "the commit was cut off";

    QFile(gate).open(QIODevice::WriteOnly);
    await(std::move(committing));
    EXPECT_EQ(
        left.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).trimmed(),
        QStringLiteral("kept"));
    EXPECT_TRUE(waitUntil([&] { return model.expired(); })) << "the left model is still held";
    EXPECT_TRUE(waitUntil([&] { return hasEnded(pidIn(ghPid)); })) << "gh still runs";
    QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel")).clear();
}
