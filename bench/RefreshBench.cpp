#include "../tests/support/Await.h"
#include "BenchCommands.h"
#include "BenchSupport.h"
#include "model/RepositoryModel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

// pindrel-bench refresh [REPO]
//
// Times the auto-refresh: from a change made outside the program (a file written; a commit made
// by git in another process) to the end of the model's reload, over many rounds. The baseline,
// measured in the same run, is the same reload run directly; the refresh cannot beat the event
// stream's 0.3 s coalescing plus the model's 0.4 s wait on top of it. It also counts the git
// processes one refresh starts and those a quiet repository starts (from git's own trace2 log).
// REPO is cloned first and never changed; without it a repository of a few thousand files is made.
// Last line: "refresh: median N ms, quiet processes Q".

using namespace BenchSupport;

namespace {

constexpr int rounds = 15;
constexpr int quietSeconds = 3;

// Keeps the event loop turning while git runs in another process, as it would in the program.
bool gitWhileServing(const QString& directory, const QStringList& arguments) {
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/git"));
    process.setArguments(QStringList{QStringLiteral("-C"), directory} + arguments);
    process.start();
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        process.waitForFinished(1);
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A work tree of `files` files in folders of 50, one commit of them, then a short history.
bool makeRepository(const QString& path, int files, int commits) {
    if (!git(path,
             {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}))
        return false;
    QByteArray script =
        "commit refs/heads/main\ncommitter Bench <b@example.com> 1700000000 +0000\ndata 6\nfiles\n";
    for (int i = 0; i < files; ++i) {
        const QByteArray content = "file " + QByteArray::number(i) + "\n";
        script += "M 644 inline dir" + QByteArray::number(i / 50) + "/file" + QByteArray::number(i) +
                  ".txt\ndata " + QByteArray::number(content.size()) + "\n" + content + "\n";
    }
    for (int i = 1; i <= commits; ++i) {
        const QByteArray message = "change " + QByteArray::number(i) + "\n";
        script += "commit refs/heads/main\ncommitter Bench <b@example.com> " +
                  QByteArray::number(1700000000 + i) + " +0000\ndata " + QByteArray::number(message.size()) +
                  "\n" + message;
        script +=
            "M 644 inline dir0/file0.txt\ndata " + QByteArray::number(message.size()) + "\n" + message + "\n";
    }
    return git(path, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, script) &&
           git(path, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-f"),
                      QStringLiteral("main")});
}

// Top-level git runs of the program (those with its fixed prefix) in the trace file so far.
int programProcesses(const QString& traceFile) {
    QFile file(traceFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")).toString() != QStringLiteral("start") ||
            event.value(QStringLiteral("sid")).toString().contains(QLatin1Char('/')))
            continue;
        const QJsonArray argv = event.value(QStringLiteral("argv")).toArray();
        if (argv.contains(QStringLiteral("--no-pager")))
            ++count;
    }
    return count;
}

bool serveUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
    return true;
}

void serveFor(int ms) {
    serveUntil([] { return false; }, ms);
}

} // namespace

int refreshBench(const QStringList& arguments) {
    QTemporaryDir scratch;
    const QString work = scratch.filePath(QStringLiteral("repo"));
    QDir().mkpath(work);
    if (!arguments.isEmpty()) {
        if (!git(scratch.path(), {QStringLiteral("clone"), QStringLiteral("-q"), arguments.first(), work})) {
            std::fprintf(stderr, "refresh: cannot clone %s\n", qPrintable(arguments.first()));
            return 1;
        }
    } else if (!makeRepository(work, 3000, 2000)) {
        std::fprintf(stderr, "refresh: cannot create the repository\n");
        return 1;
    }
    // Commits made by the benchmark need an author whatever the machine's configuration.
    git(work, {QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Bench")});
    git(work, {QStringLiteral("config"), QStringLiteral("user.email"), QStringLiteral("bench@example.com")});
    QByteArray fileCount;
    git(work, {QStringLiteral("ls-files")}, {}, &fileCount);

    const QString traceFile = scratch.filePath(QStringLiteral("trace.json"));
    qputenv("GIT_TRACE2_EVENT", traceFile.toUtf8());

    const auto model = RepositoryModel::create(work, std::nullopt);
    await(model->reloadAll());
    await(model->startWatching());
    if (!model->fileWatcher()) {
        std::fprintf(stderr, "refresh: the repository could not be watched\n");
        return 1;
    }
    serveFor(1500);

    // Baseline: the reloads a refresh runs, run directly.
    std::vector<double> baselineFile, baselineCommit;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        await(model->loadWorkingCopy());
        baselineFile.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        await(model->loadRefs());
        await(model->loadHistory());
        await(model->loadWorkingCopy());
        baselineCommit.push_back(timer.nsecsElapsed() / 1e6);
    }
    serveFor(1500); // the direct loads are no file events, but let anything stray pass

    std::vector<double> fileTimes, commitTimes, all;
    std::vector<int> fileProcesses, commitProcesses;
    int missed = 0;
    const QString edited = QDir(work).filePath(QStringLiteral("bench-edit.txt"));
    for (int i = 0; i < rounds; ++i) {
        // A file written outside.
        {
            const qint64 revision = model->workingCopyRevision();
            const int before = programProcesses(traceFile);
            QElapsedTimer timer;
            QFile file(edited);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write("round " + QByteArray::number(i) + "\n");
            file.close();
            timer.start();
            const bool done = serveUntil(
                [&] { return model->workingCopyRevision() > revision && !model->hasRefreshTask(); });
            if (done) {
                fileTimes.push_back(timer.nsecsElapsed() / 1e6);
                all.push_back(fileTimes.back());
            } else {
                ++missed;
            }
            serveFor(1200);
            fileProcesses.push_back(programProcesses(traceFile) - before);
        }
        // A commit made by git in another process.
        {
            const int before = programProcesses(traceFile);
            const QString message = QStringLiteral("bench %1").arg(i);
            gitWhileServing(work, {QStringLiteral("commit"), QStringLiteral("-q"),
                                   QStringLiteral("--allow-empty"), QStringLiteral("-m"), message});
            QElapsedTimer timer;
            timer.start();
            const bool done = serveUntil([&] {
                return !model->commits().isEmpty() && model->commits().first().subject == message &&
                       !model->hasRefreshTask();
            });
            if (done) {
                commitTimes.push_back(timer.nsecsElapsed() / 1e6);
                all.push_back(commitTimes.back());
            } else {
                ++missed;
            }
            serveFor(1200);
            commitProcesses.push_back(programProcesses(traceFile) - before);
        }
    }

    // A quiet repository: nothing changes, nothing may run.
    serveFor(1500);
    const int quietBefore = programProcesses(traceFile);
    serveFor(quietSeconds * 1000);
    const int quiet = programProcesses(traceFile) - quietBefore;
    model->stopWatching();
    qunsetenv("GIT_TRACE2_EVENT");

    const auto medianInt = [](std::vector<int> v) {
        std::vector<double> d(v.begin(), v.end());
        return median(d);
    };
    std::printf("repository: %lld files, %lld commits loaded\n",
                static_cast<long long>(fileCount.count('\n')),
                static_cast<long long>(model->commits().size()));
    std::printf("baseline (direct reload): working copy %.1f ms, refs+history+working copy %.1f ms\n",
                median(baselineFile), median(baselineCommit));
    std::printf("file written: median %.1f ms over %zu rounds (%.1f ms above baseline + 700 ms of latency), "
                "processes %.0f\n",
                median(fileTimes), fileTimes.size(), median(fileTimes) - median(baselineFile) - 700,
                medianInt(fileProcesses));
    std::printf("commit made: median %.1f ms over %zu rounds (%.1f ms above baseline + 700 ms of latency), "
                "processes %.0f\n",
                median(commitTimes), commitTimes.size(), median(commitTimes) - median(baselineCommit) - 700,
                medianInt(commitProcesses));
    if (missed)
        std::printf("missed: %d changes never reloaded within 10 s\n", missed);
    std::printf("refresh: median %.0f ms, quiet processes %d\n", median(all), quiet);
    return missed ? 1 : 0;
}
