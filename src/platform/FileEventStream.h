#pragma once

#include <QStringList>
#include <functional>
#include <memory>

// A recursive stream of file-change events over a set of folders (inotify on Linux).
//
// Every folder under the roots is watched, folders created later are added and their contents
// reported. Events are coalesced: a batch collects everything that arrives within `latency` seconds
// of its first event (later events do not extend the window) and is handed to the handler on the
// stream's own thread. Only changes are watched, never reads, so running `git status` or reading a
// file produces nothing.
class FileEventStream {
public:
    struct Batch {
        QStringList paths;          // absolute, each once, in order of first arrival
        bool mustRescan = false;    // a folder could not be watched (watch limit, permissions)
        bool eventsDropped = false; // the kernel's queue overflowed
        bool rootChanged = false;   // a watched root was moved or deleted
    };
    using Handler = std::function<void(const Batch&)>; // called on the stream's own thread

    FileEventStream(QStringList roots, double latencySeconds, Handler handler);
    ~FileEventStream(); // stops
    FileEventStream(const FileEventStream&) = delete;
    FileEventStream& operator=(const FileEventStream&) = delete;

    // Starts watching; does nothing when already running. Every folder is watched by the time it
    // returns, so no later change is missed. False when the notification service cannot be set up.
    bool start();
    // Stops and joins the stream's thread; after it returns the handler is never called again.
    // A batch still being collected is dropped.
    void stop();
    bool isRunning() const;

    struct Impl;

private:
    QStringList m_roots;
    double m_latency;
    Handler m_handler;
    std::shared_ptr<Impl> m_impl;
};
