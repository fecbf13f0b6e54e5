#include "git/GitClient.h"
#include "git/HistoryReader.h"
#include "platform/CancellationToken.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>

QCoro::Task<GitClient::History> GitClient::loadHistory(QStringList arguments, int limit,
                                                       std::shared_ptr<CancellationToken> cancellation,
                                                       HistoryPreview preview, QFuture<void> after) const {
    // Held by the frame: the caller's client need not outlive the load.
    const GitClient client = *this;
    limit = std::max(limit, 0);
    // Named, not a temporary inside co_await: GCC 12 destroys such temporaries twice.
    auto future = QtConcurrent::run(blockingPool(), runHistoryLog, client.fullArguments(arguments),
                                    limit, linkedCancellation(client.m_lifetime, cancellation),
                                    std::move(preview), std::move(after));
    co_return co_await future;
}
