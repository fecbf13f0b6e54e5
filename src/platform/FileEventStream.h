#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

// A recursive stream of file-change events over a set of folders (inotify on Linux).
//
// Every folder under the roots is watched, except the excluded ones and those that
// setWatchedSubfolders leaves out, with everything below them; folders created later are added
// and their contents reported. Events are coalesced: a batch collects everything that arrives
// within `latency` seconds of its first event (later events do not extend the window) and is
// handed to the handler on the stream's own thread. Only changes are watched, never reads, so
// running `git status` or reading a file produces nothing.
//
// The watches are set up on the stream's thread, so start() returns at once. Folders the system
// refuses to watch because its watch limit is reached are rescanned every `rescanInterval`
// instead; their changes then arrive later but are not lost.
class FileEventStream {
public:
    struct Batch {
        QStringList paths;              // absolute, each once, in order of first arrival
        bool mustRescan = false;        // a folder could not be watched (watch limit, permissions)
        bool eventsDropped = false;     // the kernel's queue overflowed
        bool rootChanged = false;       // a watched root was moved or deleted
        bool watchLimitReached = false; // the first time the system's watch limit stopped a watch
        quint64 epoch = 0;              // marks made before these events were read (see mark())
        QStringList addedFolders;       // folders created or moved in (their tops only)
    };
    using Handler = std::function<void(const Batch&)>; // called on the stream's own thread

    static constexpr std::chrono::milliseconds rescanInterval{2000};
    using MarkHandler = std::function<void(quint64 epoch)>; // called on the stream's own thread

    FileEventStream(QStringList roots, double latencySeconds, Handler handler);
    ~FileEventStream(); // stops
    FileEventStream(const FileEventStream&) = delete;
    FileEventStream& operator=(const FileEventStream&) = delete;

    // Starts the stream's thread, which sets up the watches; does nothing when already running.
    // False when the notification service cannot be set up.
    bool start();
    // Blocks until the watches of start() are in place (or the stream stopped); true when they are.
    // Changes made after it returns are never missed.
    bool waitUntilReady() const;
    // Called once on the stream's thread when the watches of start() are in place. Set it before start().
    void setReadyHandler(std::function<void()> handler);
    // Stops and joins the stream's thread; after it returns the handler is never called again.
    // A batch still being collected is dropped.
    void stop();
    bool isRunning() const;

    // Draws a line between the changes made so far and later ones: the stream reads every event
    // already queued, hands over the batch being collected, and calls `done` with the new epoch.
    // Batches with a smaller epoch hold only changes made before mark() was called returned.
    // A stream that is not running (or stops meanwhile) still calls `done`, possibly at once.
    void mark(MarkHandler done);

    // Absolute folders left unwatched with everything below them (roots are always watched). May
    // be called at any time on the thread that owns the stream; a running stream lets go of the
    // newly excluded folders and watches the ones no longer excluded.
    void setExcludedFolders(QSet<QString> folders);

    // Folders (absolute) of which only the subfolders with these names are watched, with
    // everything below them; the folders' own files are watched as usual. Set before start().
    void setWatchedSubfolders(QHash<QString, QSet<QString>> subfoldersByFolder);

    // Makes streams started afterwards behave as if the system allowed only this many watches
    // (negative: the system's own limit). For tests, which cannot lower the real limit.
    static void setWatchLimitForTesting(int limit);

    struct Impl;

private:
    QStringList m_roots;
    double m_latency;
    Handler m_handler;
    std::function<void()> m_readyHandler;
    QSet<QString> m_excluded;
    QHash<QString, QSet<QString>> m_watchedSubfolders;
    std::shared_ptr<Impl> m_impl;
};
