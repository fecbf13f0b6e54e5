#pragma once

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class FileEventStream;

// Watches folders recursively through the platform's file-event stream and hands every
// coalesced batch of changed paths to the handler, on the stream's own thread.
// start() and stop() are called on the main thread; destroying the watcher stops it.
class FileWatcher {
public:
    // Changed paths, whether the batch needs a rescan (dropped events, a root that changed, a
    // folder that could not be watched) and the epoch of its events (see mark()).
    using Handler = std::function<void(const QStringList& paths, bool needsRescan, quint64 epoch)>;

    FileWatcher(QStringList paths, double latencySeconds, Handler handler);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    const QStringList& paths() const { return m_paths; }
    double latency() const { return m_latency; }

    // Called once, on the stream's thread, when the system's watch limit leaves folders unwatched
    // (they are rescanned from then on). Set it before start().
    void setWatchLimitHandler(std::function<void()> handler) { m_watchLimitHandler = std::move(handler); }
    // Called on the stream's thread with the folders a batch saw created or moved in. Set it before start().
    void setFoldersAddedHandler(std::function<void(const QStringList&)> handler) {
        m_foldersAddedHandler = std::move(handler);
    }
    // Folders (absolute) of which only the named subfolders are watched, with everything below
    // them; their own files are watched as usual. Set it before start().
    void setWatchedSubfolders(const QHash<QString, QSet<QString>>& subfoldersByFolder) {
        m_watchedSubfolders = subfoldersByFolder;
    }
    // Folders (absolute) not to watch, with everything below them; applies to a running stream too.
    void setExcludedFolders(const QSet<QString>& folders);

    // Starts the stream, which sets up its watches off the calling thread; does nothing when it
    // runs already.
    void start();
    // Finishes once the watches of start() are in place (or at once without a stream).
    QFuture<void> ready() const { return m_ready; }
    // Gives the epoch from which on batches hold changes made after this call; every change made
    // before it arrives in a batch of a smaller epoch. Finishes with 0 without a stream.
    QFuture<quint64> mark();
    // Stops and releases the stream (joining its thread); does nothing without one.
    void stop();
    bool isRunning() const { return m_stream != nullptr; }

private:
    QStringList m_paths;
    double m_latency;
    Handler m_handler;
    std::function<void()> m_watchLimitHandler;
    std::function<void(const QStringList&)> m_foldersAddedHandler;
    QSet<QString> m_excluded;
    QHash<QString, QSet<QString>> m_watchedSubfolders;
    QFuture<void> m_ready;
    std::unique_ptr<FileEventStream> m_stream;
};
