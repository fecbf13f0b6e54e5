#include "git/CommitGraph.h"
#include "git/GitClient.h"
#include "git/GitError.h"
#include "git/GitParser.h"
#include "platform/CancellationToken.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

namespace {
void throwIfCancelled(const CancellationToken* cancellation) {
    if (cancellation && cancellation->isCancelled())
        throw GitError(cancelledRunMessage());
}

// Everything after the child: parse, cut, lay out, build the rows. Runs on a pool thread.
GitClient::History buildHistory(QString text, int limit, const CancellationToken* cancellation) {
    GitClient::History history;
    history.commits = GitParser::parseLog(text);
    text.clear();
    throwIfCancelled(cancellation);
    // The log asks for one commit more than the limit, so a longer list means it was cut.
    if (history.commits.size() > limit) {
        history.commits.resize(limit);
        history.isTruncated = true;
    }
    history.graph = CommitGraph::layout(history.commits);
    throwIfCancelled(cancellation);
    history.items = CommitGraph::buildHistoryItems(history.commits, history.graph);
    history.maxLaneCount = 1;
    if (!history.graph.isEmpty())
        history.maxLaneCount =
            std::max_element(history.graph.cbegin(), history.graph.cend(), [](const auto& a, const auto& b) {
                return a.laneCount < b.laneCount;
            })->laneCount;
    return history;
}
// The child and everything after it on one pool thread, so a cancelled load stops between steps
// and what it read is freed right there.
GitClient::History runAndBuildHistory(const QStringList& fullArguments, int limit,
                                      const std::shared_ptr<CancellationToken>& cancellation) {
    QString text = QString::fromUtf8(runProcess(GitClient::executable(), fullArguments, std::nullopt,
                                                std::nullopt, GitClient::environmentOverrides(), {0},
                                                GitClient::removedVariables(), cancellation.get()));
    throwIfCancelled(cancellation.get());
    GitClient::History history = buildHistory(std::move(text), limit, cancellation.get());
    throwIfCancelled(cancellation.get());
    return history;
}

} // namespace

QCoro::Task<GitClient::History>
GitClient::loadHistory(QStringList arguments, int limit,
                       std::shared_ptr<CancellationToken> cancellation) const {
    // Held by the frame: the caller's client need not outlive the load.
    const GitClient client = *this;
    limit = std::max(limit, 0);
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    auto future = QtConcurrent::run(blockingPool(), runAndBuildHistory, client.fullArguments(arguments),
                                    limit, std::move(cancellation));
    co_return co_await future;
}
