/*
 * Runs a history log on a background pool and keeps its futures together with the arguments and
 * limit it was started with. isLoadOf compares a later request with those, and showPreview
 * connects a receiver to the relay that the worker delivers its first part to. The object owns the
 * load: destroying it or assigning over it cancels the token shared with the worker.
 */
#include "git/HistoryLoadAhead.h"

#include "git/HistoryReader.h"
#include "git/PreviewRelay.h"
#include "platform/CancellationToken.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

HistoryLoadAhead HistoryLoadAhead::start(const QString& directory, const QStringList& arguments, int limit) {
    const GitClient client(directory);
    HistoryLoadAhead load;
    load.m_fullArguments = client.fullArguments(arguments);
    // isLoadOf clamps in the same way, so a load started with -1 matches a request for 0.
    load.m_limit = std::max(limit, 0);
    load.m_cancellation = std::make_shared<CancellationToken>();
    load.m_relay = std::make_shared<PreviewRelay>();
    // Captures the relay and not the load, which may be moved or destroyed while the worker still
    // runs.
    const GitClient::HistoryPreview toRelay = [relay = load.m_relay](GitClient::History first) {
        relay->deliver(std::move(first));
    };
    // QPromise cannot be copied; the shared pointer lets the lambda hold it.
    const auto refFiles = std::make_shared<QPromise<RefFilesState>>();
    refFiles->start();
    load.m_refFiles = refFiles->future();
    load.m_result =
        QtConcurrent::run(blockingPool(), [client, fullArguments = load.m_fullArguments, limit = load.m_limit,
                                           cancellation = load.m_cancellation, toRelay, refFiles] {
            // Noted before git log reads the refs. Found without git where it can be, which is
            // quicker than starting one.
            const RefFilesState found = RefFilesState::readWorkTree(client.directory());
            // Finished before the log runs, so a reader of m_refFiles need not wait for the whole
            // history.
            refFiles->addResult(found.isValid() ? found : client.noteRefFiles(cancellation).refFiles);
            refFiles->finish();
            return runHistoryLog(fullArguments, limit, cancellation, toRelay, QFuture<void>());
        });
    return load;
}

HistoryLoadAhead& HistoryLoadAhead::operator=(HistoryLoadAhead&& other) noexcept {
    if (this != &other) {
        // Must precede the moves: once the token is replaced, the old load can no longer be
        // cancelled from here.
        end();
        m_fullArguments = std::move(other.m_fullArguments);
        m_limit = other.m_limit;
        // Leaves the other token null, so the other's destructor does not cancel the load taken
        // over.
        m_cancellation = std::move(other.m_cancellation);
        m_relay = std::move(other.m_relay);
        m_result = std::move(other.m_result);
        m_refFiles = std::move(other.m_refFiles);
    }
    return *this;
}

HistoryLoadAhead::~HistoryLoadAhead() {
    end();
}

// A load already read to its end is unaffected.
void HistoryLoadAhead::end() {
    // Null in a load that was never started or was moved from.
    if (m_cancellation)
        m_cancellation->cancel();
}

bool HistoryLoadAhead::isLoadOf(const GitClient& client, const QStringList& arguments, int limit) const {
    return isStarted() && m_limit == std::max(limit, 0) && m_fullArguments == client.fullArguments(arguments);
}

void HistoryLoadAhead::showPreview(GitClient::HistoryPreview preview) const {
    if (m_relay)
        m_relay->connect(std::move(preview));
}
