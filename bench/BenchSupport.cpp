/*
 * Gives the benchmarks their plumbing around the timed work: medians, checked git runs and a
 * repository to measure. A path from the caller is used as it is; without one, repositoryToMeasure
 * has generateHistory fill the scratch folder, and an exception from the writer becomes a message
 * on stderr and a false. git() keeps no time, while bareRun times a command through the program's
 * own process runner.
 */
#include "BenchSupport.h"

#include "SyntheticHistory.h"
#include "git/GitClient.h"
#include "git/ProcessRunner.h"
#include "model/RepositoryModel.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace BenchSupport {

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Relies on the sort above: {3, 1, 2} gives index 1, so 2, and {10, 1, 4, 2} gives (2 + 4) / 2
    // = 3.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool git(const QString& directory, const QStringList& arguments, const QByteArray& input,
         QByteArray* output) {
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/git"));
    process.setArguments(QStringList{QStringLiteral("-C"), directory} + arguments);
    process.start();
    if (!process.waitForStarted())
        return false;
    process.write(input);
    // Ends git's standard input. A command that reads to the end of its input would otherwise
    // never exit, and the wait below has no time limit.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList historyArguments(int limit) {
    return RepositoryModel::historyArguments(SidebarSelection::history(), limit);
}

double bareRun(const GitClient& client, const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    runProcess(GitClient::executable(), client.fullArguments(arguments), std::nullopt, std::nullopt,
               GitClient::environmentOverrides(), {0}, GitClient::removedVariables());
    return timer.nsecsElapsed() / 1e6;
}

bool generateHistory(const QString& folder, const SyntheticHistoryShape& shape) {
    QElapsedTimer made;
    made.start();
    try {
        const SyntheticHistoryStats stats = writeSyntheticHistory(folder, shape);
        std::printf("repository: generated in %.1f s: %d commits, %d merges, %d branches, %d remote "
                    "branches, %d tags\n",
                    made.elapsed() / 1000.0, stats.commits, stats.merges, stats.branches,
                    stats.remoteBranches, stats.tags);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
}

std::optional<QString> repositoryToMeasure(const std::optional<QString>& given,
                                           const QTemporaryDir& scratch) {
    if (given) {
        std::printf("repository: %s\n", qPrintable(*given));
        return given;
    }
    // Checked only when the folder is needed, so a given repository works without one. The path
    // returned below lies inside scratch, which the caller must keep alive while measuring.
    if (!scratch.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return std::nullopt;
    }
    if (!generateHistory(scratch.path()))
        return std::nullopt;
    return scratch.path();
}

} // namespace BenchSupport
