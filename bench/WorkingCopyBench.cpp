#include "../tests/support/Await.h"
#include "BenchCommands.h"
#include "BenchSupport.h"
#include "git/GitClient.h"
#include "model/FileWatcher.h"
#include "model/RepositoryModel.h"
#include "views/WorkingCopyListModel.h"
#include "views/WorkingCopyListView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

// pindrel-bench working-copy [REPO]
//
// In a copy of REPO (or a generated repository of 20,000 files) with 10,000 files changed
// (modified, deleted, added, untracked, some of them staged), measures in one run:
//  (a) the working-copy load, from its start until the list's model holds every row, against the
//      bare `git status` with the same arguments;
//  (b) staging every change through the "Stage All" button, from everything unstaged until the
//      list is redrawn with them all staged, against the bare `git add -A` followed by that
//      `git status`.
// Each is the ratio of the medians over several rounds. Last line:
// "working copy: load ratio R, stage ratio S".

using namespace BenchSupport;

namespace {

constexpr int generatedFiles = 20000;
constexpr int changedFiles = 10000;
constexpr int loadRounds = 15;
constexpr int stageRounds = 11;
constexpr int watchedAddRounds = 25;

bool makeRepository(const QString& path, int files) {
    if (!git(path,
             {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}))
        return false;
    QByteArray script =
        "commit refs/heads/main\ncommitter Bench <b@example.com> 1700000000 +0000\ndata 6\nfiles\n";
    for (int i = 0; i < files; ++i) {
        const QByteArray content = "file " + QByteArray::number(i) + "\nsecond line\n";
        script += "M 644 inline dir" + QByteArray::number(i / 100) + "/file" + QByteArray::number(i) +
                  ".txt\ndata " + QByteArray::number(content.size()) + "\n" + content + "\n";
    }
    return git(path, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, script) &&
           git(path, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-f"),
                      QStringLiteral("main")});
}

bool appendTo(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    return file.write(text) == text.size();
}

bool writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Changes `count` files: of the tracked ones, 40% modified (a quarter of those staged), 20%
// deleted; then 10% new files staged and the rest untracked. Returns the modified, unstaged paths
// (candidates for staging), or nothing on failure.
std::optional<QStringList> changeFiles(const QString& root, int count) {
    QByteArray listing;
    if (!git(root, {QStringLiteral("ls-files"), QStringLiteral("-z")}, {}, &listing))
        return std::nullopt;
    QStringList tracked;
    for (const QByteArray& path : listing.split('\0'))
        if (!path.isEmpty())
            tracked << QString::fromUtf8(path);
    const int modified = std::min<int>(count * 4 / 10, tracked.size());
    const int deleted = std::min<int>(count * 2 / 10, tracked.size() - modified);
    QStringList unstagedModified, toStage;
    const QDir folder(root);
    for (int i = 0; i < modified; ++i) {
        if (!appendTo(folder.filePath(tracked[i]), "changed for the benchmark\n"))
            return std::nullopt;
        (i % 4 == 0 ? toStage : unstagedModified) << tracked[i];
    }
    for (int i = modified; i < modified + deleted; ++i)
        if (!QFile::remove(folder.filePath(tracked[i])))
            return std::nullopt;
    const int fresh = count - modified - deleted;
    for (int i = 0; i < fresh; ++i) {
        const QString path = QStringLiteral("bench-new/dir%1/new%2.txt").arg(i / 100).arg(i);
        if (!writeFile(folder.filePath(path), "new file\n"))
            return std::nullopt;
        if (i < count / 10)
            toStage << path;
    }
    for (qsizetype i = 0; i < toStage.size(); i += 500) {
        QStringList add{QStringLiteral("add"), QStringLiteral("--")};
        add << toStage.mid(i, 500);
        if (!git(root, add))
            return std::nullopt;
    }
    return unstagedModified;
}

} // namespace

int workingCopyBench(const QStringList& arguments) {
    QTemporaryDir scratch;
    const QString work = scratch.filePath(QStringLiteral("repo"));
    QDir().mkpath(work);
    if (!arguments.isEmpty()) {
        if (!git(scratch.path(), {QStringLiteral("clone"), QStringLiteral("-q"), arguments.first(), work})) {
            std::fprintf(stderr, "working copy: cannot clone %s\n", qPrintable(arguments.first()));
            return 1;
        }
        std::printf("repository: copy of %s\n", qPrintable(arguments.first()));
    } else {
        if (!makeRepository(work, generatedFiles)) {
            std::fprintf(stderr, "working copy: cannot create the repository\n");
            return 1;
        }
        std::printf("repository: generated, %d files\n", generatedFiles);
    }
    const std::optional<QStringList> candidates = changeFiles(work, changedFiles);
    if (!candidates) {
        std::fprintf(stderr, "working copy: cannot change enough files\n");
        return 1;
    }

    const GitClient client(work);
    const QStringList status{QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"),
                             QStringLiteral("--untracked-files=all")};
    try {
        // Warm the caches (and let git refresh its index once) before anything is timed.
        for (int i = 0; i < 3; ++i)
            bareRun(client, status);

        // (a) The load, from an empty list each round.
        std::vector<double> loads, bareLoads;
        qsizetype items = 0;
        for (int round = 0; round < loadRounds; ++round) {
            bareLoads.push_back(bareRun(client, status));
            auto model = RepositoryModel::create(work, std::nullopt);
            WorkingCopyListView view(model);
            view.resize(420, 800);
            view.show();
            QCoreApplication::processEvents();
            WorkingCopyListModel* list = view.listModel();
            double filled = -1;
            QElapsedTimer timer;
            auto check = [&] {
                if (filled < 0 && list->rowCount() > 0 && !model->workingCopy().isEmpty() &&
                    list->rowCount() >= model->workingCopy().size())
                    filled = timer.nsecsElapsed() / 1e6;
            };
            QObject::connect(list, &QAbstractItemModel::modelReset, list, check);
            QObject::connect(list, &QAbstractItemModel::rowsInserted, list, check);
            timer.start();
            await(model->loadWorkingCopy());
            if (filled < 0) {
                std::fprintf(stderr, "working copy: the list was never filled\n");
                return 1;
            }
            loads.push_back(filled);
            items = model->workingCopy().size();
        }
        const double loadMedian = median(loads), bareLoadMedian = median(bareLoads);
        std::printf("load: %lld items, list filled in median %.1f ms; git status alone %.1f ms (%d rounds)\n",
                    static_cast<long long>(items), loadMedian, bareLoadMedian, loadRounds);

        // (b) Staging every change through "Stage All", against git add -A plus git status.
        // Each round starts from everything unstaged (untimed).
        auto model = RepositoryModel::create(work, std::nullopt);
        WorkingCopyListView view(model);
        view.resize(420, 800);
        view.show();
        await(model->loadWorkingCopy());
        QCoreApplication::processEvents();
        WorkingCopyListModel* list = view.listModel();
        const QStringList unstageAll{QStringLiteral("reset"), QStringLiteral("-q")};
        const QStringList addAll{QStringLiteral("add"), QStringLiteral("-A")};
        std::vector<double> stages, bareStages;
        qsizetype staged = 0;
        for (int round = 0; round < stageRounds; ++round) {
            auto timeBare = [&] {
                bareRun(client, unstageAll);
                QElapsedTimer bareTimer;
                bareTimer.start();
                bareRun(client, addAll);
                bareRun(client, status);
                bareStages.push_back(bareTimer.nsecsElapsed() / 1e6);
            };
            if (round % 2)
                timeBare();

            bareRun(client, unstageAll);
            await(model->loadWorkingCopy());
            QCoreApplication::processEvents();
            QPushButton* stageAll = view.sectionButton(WorkingCopyListModel::Section::Changes);
            if (!stageAll || !stageAll->isEnabled()) {
                std::fprintf(stderr, "working copy: no Stage All button\n");
                return 1;
            }
            auto allStaged = [&] {
                return list->rowOfSection(WorkingCopyListModel::Section::Changes) < 0 &&
                       list->rowOfSection(WorkingCopyListModel::Section::Staged) >= 0;
            };
            // Woken right after the list has taken the reload (its view reacts first).
            QEventLoop shown;
            const auto connection =
                QObject::connect(model.get(), &RepositoryModel::workingCopyChanged, &shown, [&] {
                    if (allStaged())
                        shown.quit();
                });
            QTimer::singleShot(60000, &shown, [&] { shown.exit(1); });
            QElapsedTimer timer;
            timer.start();
            stageAll->click();
            const bool timedOut = !allStaged() && shown.exec() != 0;
            QObject::disconnect(connection);
            if (timedOut) {
                std::fprintf(stderr, "working copy: Stage All never showed\n");
                return 1;
            }
            QCoreApplication::processEvents(); // the list lays out and redraws
            stages.push_back(timer.nsecsElapsed() / 1e6);
            staged = list->rowCount() - 1;
            // Let the rest of the reload (the operation state) end before the next round.
            waitUntil([&] { return model->runningOperations() == 0; }, 60000);
            QCoreApplication::processEvents();

            if (round % 2 == 0)
                timeBare();
        }
        const double stageMedian = median(stages), bareStageMedian = median(bareStages);
        std::printf(
            "stage all: %lld files through Stage All in median %.1f ms; git add -A + git status %.1f ms "
            "(%d rounds)\n",
            static_cast<long long>(staged), stageMedian, bareStageMedian, stageRounds);

        // (c) git add -A with the program watching and without, from everything unstaged. The
        // reset before each add runs unwatched, so no refresh of the model's is under way when the
        // add starts; the model is dropped before its refresh would run.
        std::vector<double> watchedAdds, unwatchedAdds;
        for (int round = 0; round < watchedAddRounds; ++round) {
            for (const bool watched : {round % 2 == 0, round % 2 != 0}) {
                bareRun(client, unstageAll);
                std::shared_ptr<RepositoryModel> watching;
                if (watched) {
                    watching = RepositoryModel::create(work, std::nullopt);
                    await(watching->startWatching());
                    if (!watching->fileWatcher() || !watching->fileWatcher()->isRunning()) {
                        std::fprintf(stderr, "working copy: the repository is not watched\n");
                        return 1;
                    }
                }
                (watched ? watchedAdds : unwatchedAdds).push_back(bareRun(client, addAll));
                if (watching)
                    watching->stopWatching();
                QCoreApplication::processEvents();
            }
        }
        const double watchedMedian = median(watchedAdds), unwatchedMedian = median(unwatchedAdds);
        std::printf(
            "watched add: git add -A in median %.1f ms while watched, %.1f ms unwatched (%d rounds)\n",
            watchedMedian, unwatchedMedian, watchedAddRounds);
        std::printf("working copy: load ratio %.2f, stage ratio %.2f, watched add ratio %.2f\n",
                    loadMedian / bareLoadMedian, stageMedian / bareStageMedian,
                    watchedMedian / unwatchedMedian);
    } catch (const GitError& error) {
        std::fprintf(stderr, "git failed: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
