#include "BenchCommands.h"
#include "BenchSupport.h"
#include "SyntheticHistory.h"
#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "git/GitClient.h"
#include "git/GitError.h"
#include "model/AppState.h"
#include "platform/ChildProcess.h"
#include "views/HistoryListModel.h"
#include "views/HistoryListView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <optional>
#include <unistd.h>
#include <vector>

// pindrel-bench launch [REPO] [--without-commit-graph]
//
// From process start to the first screen of history rows. In one run it times, interleaved and
// several times each, the bare `git log` of the history load (read to its end) and a fresh
// process that starts the program's own window code with REPO as the last repository, until
// its first frame that paints commit rows. Without REPO it measures a generated history of
// 80,000 commits and 1,000 tags, with a commit-graph file unless asked not to write one.
// Last line: "launch: first rows ratio R, git log A ms, first rows B ms" (R = B / A, medians).

using namespace BenchSupport;

namespace {

constexpr int historyLimit = 5000;
constexpr int rounds = 11;
const char* const childFlag = "--child";
const char* const rowsLine = "first rows\n";

// Watches the history list's viewport: the first paint that has commit rows to draw.
class FirstRowsWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_seen)
            return false;
        auto* list = qobject_cast<HistoryList*>(watched->parent());
        if (!list)
            return false;
        auto* rows = qobject_cast<HistoryListModel*>(list->model());
        if (!rows || rows->commits().isEmpty() || rows->rowCount() == 0 || list->viewport() != watched)
            return false;
        m_seen = true;
        // Told after the paint (and the flush that follows it) is done.
        QTimer::singleShot(0, [] {
            std::fputs(rowsLine, stdout);
            std::fflush(stdout);
            // The loads behind the first screen (working copy, stashes, watching) end before
            // the process does, so they never overlap the next round.
            QTimer::singleShot(400, [] { ::_exit(0); });
        });
        return false;
    }

private:
    bool m_seen = false;
};

void watchForFirstRows() {
    qApp->installEventFilter(new FirstRowsWatcher);
    QTimer::singleShot(120000, [] { ::_exit(3); });
}

// A fresh process of the program's window code, until it says it painted rows; milliseconds,
// or nothing when it never did.
std::optional<double> timeLaunch(const QString& repository, const QString& configFolder) {
    ChildProcess child;
    ChildProcess::Options options;
    options.executable = QCoreApplication::applicationFilePath();
    options.arguments = {QStringLiteral("launch"), QString::fromLatin1(childFlag), repository};
    Environment environment = processEnvironment({});
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    options.environment = environment;
    QElapsedTimer timer;
    timer.start();
    if (child.start(options))
        return std::nullopt;
    QByteArray said;
    std::optional<double> shown;
    char buffer[256];
    for (;;) {
        const ssize_t count = ::read(child.output().get(), buffer, sizeof buffer);
        if (count > 0) {
            said.append(buffer, count);
            if (!shown && said.contains(rowsLine))
                shown = timer.nsecsElapsed() / 1e6;
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ChildProcess::readToEnd(child.error().get());
    child.waitForExit();
    return shown;
}

bool hasCommitGraph(const QString& repository) {
    QByteArray folder;
    if (!git(repository, {QStringLiteral("rev-parse"), QStringLiteral("--git-common-dir")}, {}, &folder))
        return false;
    QDir objects(QDir(repository).filePath(QString::fromUtf8(folder.trimmed())) +
                 QStringLiteral("/objects/info"));
    return objects.exists(QStringLiteral("commit-graph")) || objects.exists(QStringLiteral("commit-graphs"));
}

} // namespace

bool isLaunchChild(int argc, char** argv) {
    return argc == 4 && qstrcmp(argv[1], "launch") == 0 && qstrcmp(argv[2], childFlag) == 0;
}

int runLaunchChild(int argc, char** argv) {
    // The program itself, from its own start, with the repository as the last one opened.
    QSettings(QStringLiteral("Pindrel"), QStringLiteral("Pindrel"))
        .setValue(AppState::lastRepositoryKey, QString::fromLocal8Bit(argv[3]));
    qAddPreRoutine(watchForFirstRows);
    return runPindrel(argc, argv);
}

int launchBench(const QStringList& arguments) {
    std::optional<QString> repository;
    bool withoutCommitGraph = false;
    for (const QString& argument : arguments) {
        if (argument == QStringLiteral("--without-commit-graph"))
            withoutCommitGraph = true;
        else if (!repository && !argument.startsWith(u'-'))
            repository = argument;
        else {
            std::fprintf(stderr, "usage: pindrel-bench launch [REPO] [--without-commit-graph]\n");
            return 2;
        }
    }

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    if (!repository) {
        const QString folder = scratch.filePath(QStringLiteral("history"));
        QDir().mkpath(folder);
        SyntheticHistoryShape shape;
        shape.commits = 80000;
        shape.tags = 1000;
        if (!generateHistory(folder, shape))
            return 1;
        // A checked-out work tree, as a user's repository has.
        if (!git(folder, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")})) {
            std::fprintf(stderr, "cannot check the history out\n");
            return 1;
        }
        if (!withoutCommitGraph && !git(folder, {QStringLiteral("commit-graph"), QStringLiteral("write"),
                                                 QStringLiteral("--reachable")})) {
            std::fprintf(stderr, "cannot write the commit-graph file\n");
            return 1;
        }
        repository = folder;
    } else {
        std::printf("repository: %s\n", qPrintable(*repository));
    }
    std::printf("commit-graph file: %s\n", hasCommitGraph(*repository) ? "yes" : "no");

    const QString configFolder = scratch.filePath(QStringLiteral("config"));
    QDir().mkpath(configFolder);
    const GitClient client(*repository);
    const QStringList logArguments = historyArguments(historyLimit);
    std::vector<double> bare, launch;
    try {
        auto launchOnce = [&]() -> bool {
            const std::optional<double> ms = timeLaunch(*repository, configFolder);
            if (!ms)
                return false;
            launch.push_back(*ms);
            return true;
        };
        // One of each to warm the caches, then alternate which goes first.
        bareRun(client, logArguments);
        if (!launchOnce()) {
            std::fprintf(stderr, "launch: the window never showed commit rows\n");
            return 1;
        }
        launch.clear();
        for (int round = 0; round < rounds; ++round) {
            if (round % 2)
                bare.push_back(bareRun(client, logArguments));
            if (!launchOnce()) {
                std::fprintf(stderr, "launch: the window never showed commit rows\n");
                return 1;
            }
            if (round % 2 == 0)
                bare.push_back(bareRun(client, logArguments));
        }
    } catch (const GitError& error) {
        std::fprintf(stderr, "git failed: %s\n", qPrintable(error.message()));
        return 1;
    }
    const double bareMedian = median(bare), launchMedian = median(launch);
    std::printf("git log alone: median %.1f ms over %d runs\n", bareMedian, rounds);
    std::printf("first rows:    median %.1f ms over %d launches\n", launchMedian, rounds);
    std::printf("launch: first rows ratio %.2f, git log %.1f ms, first rows %.1f ms\n",
                launchMedian / bareMedian, bareMedian, launchMedian);
    return 0;
}
