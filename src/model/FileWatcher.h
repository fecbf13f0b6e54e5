#pragma once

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
    // Changed paths and whether the batch needs a rescan (dropped events, a root that changed,
    // a folder that could not be watched).
    using Handler = std::function<void(const QStringList& paths, bool needsRescan)>;

    FileWatcher(QStringList paths, double latencySeconds, Handler handler);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    const QStringList& paths() const { return m_paths; }
    double latency() const { return m_latency; }

    // Starts the stream; does nothing when it runs already.
    void start();
    // Stops and releases the stream (joining its thread); does nothing without one.
    void stop();
    bool isRunning() const { return m_stream != nullptr; }

private:
    QStringList m_paths;
    double m_latency;
    Handler m_handler;
    std::unique_ptr<FileEventStream> m_stream;
};
