#include "BenchCommands.h"
#include "BenchSupport.h"
#include "SyntheticHistory.h"
#include "git/GitClient.h"
#include "git/GitError.h"
#include "git/GitParser.h"

// Header-only: QCoro::waitFor never returns when the task throws; this await rethrows.
#include "../tests/support/Await.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

// pindrel-bench history [REPO] [--dump FILE]
//
// Times the whole history load (git log, decoding, parsing, graph layout, month rows) against
// the same git command alone, run through the same runner with its output read and dropped.
// The two are interleaved so that drift of the machine hits both alike; the medians and their
// ratio are printed, the ratio last.

using namespace BenchSupport;

namespace {
constexpr int historyLimit = 5000;
constexpr int rounds = 21;

QString anchorName(GraphSegment::Anchor anchor) {
    switch (anchor) {
    case GraphSegment::Anchor::Top:
        return QStringLiteral("top");
    case GraphSegment::Anchor::Middle:
        return QStringLiteral("middle");
    case GraphSegment::Anchor::Bottom:
        return QStringLiteral("bottom");
    }
    return {};
}

// One JSON object a line, in the order of the history rows: month headers and commit rows.
bool dump(const GitClient::History& history, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const HistoryItem& item : history.items) {
        QJsonObject object;
        if (item.isMonth()) {
            object[QStringLiteral("id")] = item.id();
            object[QStringLiteral("title")] = item.title;
        } else {
            const GraphRow& row = history.graph[item.index];
            QJsonArray segments, lanesAfter;
            for (const GraphSegment& s : row.segments)
                segments.append(QJsonArray{s.fromLane, anchorName(s.fromAnchor), s.toLane,
                                           anchorName(s.toAnchor), s.color});
            for (const GraphLane& lane : row.lanesAfter)
                lanesAfter.append(QJsonArray{lane.lane, lane.color});
            object[QStringLiteral("hash")] = item.hash;
            object[QStringLiteral("nodeLane")] = row.nodeLane;
            object[QStringLiteral("nodeColor")] = row.nodeColor;
            object[QStringLiteral("segments")] = segments;
            object[QStringLiteral("lanesAfter")] = lanesAfter;
            object[QStringLiteral("laneCount")] = row.laneCount;
        }
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
        file.write("\n");
    }
    return file.error() == QFileDevice::NoError;
}
} // namespace

int historyBench(const QStringList& arguments) {
    std::optional<QString> repository, dumpPath;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--dump") && i + 1 < arguments.size())
            dumpPath = arguments[++i];
        else if (!repository && !arguments[i].startsWith(u'-'))
            repository = arguments[i];
        else {
            std::fprintf(stderr, "usage: pindrel-bench history [REPO] [--dump FILE]\n");
            return 2;
        }
    }

    QTemporaryDir scratch;
    repository = repositoryToMeasure(repository, scratch);
    if (!repository)
        return 1;

    const GitClient client(*repository);
    const QStringList logArguments = historyArguments(historyLimit);
    std::vector<double> bare, load;
    GitClient::History history;
    try {
        auto timeBare = [&] {
            QElapsedTimer timer;
            timer.start();
            const QByteArray output = await(client.runData(logArguments));
            const double ms = timer.nsecsElapsed() / 1e6;
            Q_UNUSED(output);
            return ms;
        };
        auto timeLoad = [&] {
            history = {}; // freeing the previous result is not part of a load
            QElapsedTimer timer;
            timer.start();
            history = await(client.loadHistory(logArguments, historyLimit));
            return timer.nsecsElapsed() / 1e6;
        };
        // One of each to warm the caches, then alternate which goes first.
        timeBare();
        timeLoad();
        for (int round = 0; round < rounds; ++round) {
            if (round % 2) {
                bare.push_back(timeBare());
                load.push_back(timeLoad());
            } else {
                load.push_back(timeLoad());
                bare.push_back(timeBare());
            }
        }
    } catch (const GitError& error) {
        std::fprintf(stderr, "git failed: %s\n", qPrintable(error.message()));
        return 1;
    }

    qsizetype months = 0;
    for (const HistoryItem& item : history.items)
        months += item.isMonth();
    std::printf("history: %lld commits%s, %lld month headers, widest graph %d lanes\n",
                qlonglong(history.commits.size()), history.isTruncated ? " (cut at the limit)" : "",
                qlonglong(months), history.maxLaneCount);
    if (dumpPath && !dump(history, *dumpPath)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(*dumpPath));
        return 1;
    }

    const double bareMedian = median(bare), loadMedian = median(load);
    std::printf("git log alone: median %.2f ms over %d runs\n", bareMedian, rounds);
    std::printf("history load:  median %.2f ms over %d runs\n", loadMedian, rounds);
    std::printf("ratio: %.2f\n", loadMedian / bareMedian);
    return 0;
}
