/*
 * Puts one FileEventStream behind start(), mark() and stop(). The watcher keeps the paths,
 * handlers and folder limits itself and hands them over when start() builds a stream, so a handler
 * set later waits for the next start, while excluded folders are passed to a running stream too.
 * Results come back as futures, or on the stream's thread through a callback.
 */
#include "model/FileWatcher.h"

#include "platform/FileEventStream.h"

#include <QPromise>

FileWatcher::FileWatcher(QStringList paths, double latencySeconds, Handler handler)
    : m_paths(std::move(paths))
    , m_latency(latencySeconds)
    , m_handler(std::move(handler)) {}

FileWatcher::~FileWatcher() {
    stop();
}

void FileWatcher::setExcludedFolders(const QSet<QString>& folders) {
    m_excluded = folders;
    if (m_stream)
        m_stream->setExcludedFolders(folders);
}

namespace {
QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}
} // namespace

void FileWatcher::start() {
    if (m_stream)
        return;
    // Copied, so the callback on the stream's thread has its own handlers and does not touch the
    // watcher's members.
    Handler handler = m_handler;
    std::function<void()> onWatchLimit = m_watchLimitHandler;
    std::function<void(const QStringList&)> onFoldersAdded = m_foldersAddedHandler;
    auto stream = std::make_unique<FileEventStream>(
        m_paths, m_latency, [handler, onWatchLimit, onFoldersAdded](const FileEventStream::Batch& batch) {
            if (batch.watchLimitReached && onWatchLimit)
                onWatchLimit();
            if (!batch.addedFolders.isEmpty() && onFoldersAdded)
                onFoldersAdded(batch.addedFolders);
            // Lost events and a changed root leave the path list incomplete, so both are passed on
            // as a need to rescan.
            handler(batch.paths, batch.mustRescan || batch.eventsDropped || batch.rootChanged, batch.epoch);
        });
    stream->setExcludedFolders(m_excluded);
    stream->setWatchedSubfolders(m_watchedSubfolders);
    // Finished on the stream's thread once the watches are set up, or when the stream goes away.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    stream->setReadyHandler([promise] { promise->finish(); });
    m_ready = promise->future();
    // A stream that cannot be set up leaves the watcher without one; nothing is reported.
    if (!stream->start()) {
        m_ready = finishedFuture();
        return;
    }
    m_stream = std::move(stream);
}

QFuture<quint64> FileWatcher::mark() {
    // QPromise can only be moved, so the callback holds it through a shared pointer and stays
    // copyable.
    auto promise = std::make_shared<QPromise<quint64>>();
    promise->start();
    const auto done = [promise](quint64 epoch) {
        promise->addResult(epoch);
        promise->finish();
    };
    if (m_stream)
        m_stream->mark(done);
    else
        done(0);
    return promise->future();
}

void FileWatcher::stop() {
    if (!m_stream)
        return;
    m_stream->stop();
    m_stream.reset();
}
