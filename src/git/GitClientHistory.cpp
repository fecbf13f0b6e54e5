#include "git/CommitGraph.h"
#include "git/GitClient.h"
#include "git/GitParser.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

namespace {
// Everything after the child: parse, cut, lay out, build the rows. Runs on a pool thread.
GitClient::History buildHistory(QString text, int limit) {
    GitClient::History history;
    history.commits = GitParser::parseLog(text);
    // The log asks for one commit more than the limit, so a longer list means it was cut.
    if (history.commits.size() > limit) {
        history.commits.resize(limit);
        history.isTruncated = true;
    }
    history.graph = CommitGraph::layout(history.commits);
    history.items = CommitGraph::buildHistoryItems(history.commits, history.graph);
    history.maxLaneCount = 1;
    if (!history.graph.isEmpty())
        history.maxLaneCount =
            std::max_element(history.graph.cbegin(), history.graph.cend(), [](const auto& a, const auto& b) {
                return a.laneCount < b.laneCount;
            })->laneCount;
    return history;
}
} // namespace

QCoro::Task<GitClient::History> GitClient::loadHistory(QStringList arguments, int limit) const {
    // Held by the frame: the caller's client need not outlive the load.
    const GitClient client = *this;
    limit = std::max(limit, 0);
    const QSet<int> accepted{0}; // a braced list inside co_await trips GCC 12
    QString text = co_await client.run(std::move(arguments), std::nullopt, accepted);
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    auto future = QtConcurrent::run(blockingPool(), buildHistory, std::move(text), limit);
    co_return co_await future;
}
