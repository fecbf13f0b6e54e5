/*
 * Reports changes below a set of root folders in batches, using inotify watches on folders and one
 * thread per started stream. start() copies the settings into a shared Impl, whose run() walks the
 * trees to place the watches and then loops on poll. Events pass through handleEvent() into a
 * batch, which deliver() hands to the handler once the latency has run out. Other threads leave
 * marks, exclusions and the stop request in guarded or atomic fields and wake the loop through an
 * eventfd, while the watch tables and the batch belong to the stream's thread. Folders beyond the
 * watch limit are compared by periodic snapshots instead.
 */
#include "platform/FileEventStream.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
// Changes only: no IN_ACCESS / IN_OPEN / IN_CLOSE_NOWRITE, so reads never wake us.
constexpr uint32_t kChangeMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Below a root, never follow a symbolic link out of the tree.
constexpr uint32_t kSubfolderMask = kChangeMask | IN_ONLYDIR | IN_DONT_FOLLOW;

using Clock = std::chrono::steady_clock;
} // namespace

namespace {
// start() copies this into the new stream, so a change affects only streams started later. A
// negative value sets no limit of our own.
std::atomic<int> watchLimitForTesting = -1;

// What a rescan compares to find the changes in a folder that could not be watched.
struct Stamp {
    qint64 modified = 0;
    // Compared as well because a write that puts the old modification time and size back still
    // moves the change time.
    qint64 changed = 0;
    qint64 size = 0;
    bool isFolder = false;
    bool operator==(const Stamp&) const = default;
};

qint64 nanoseconds(const timespec& time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The folder of a path ("/" stays itself).
QString parentOf(const QString& path) {
    // "/a/b" gives "/a". "/a" has its last slash at 0 and gives "/", as does a path with no slash
    // at all, so climbing by repeated calls always ends.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Whether the path or one of its folders is in the set.
bool isAtOrBelowAny(QString path, const QSet<QString>& folders) {
    if (folders.isEmpty())
        return false;
    // "/a/b/c" is looked up as "/a/b/c", "/a/b" and "/a". The climb ends at "/", which is not
    // looked up itself.
    while (path.size() > 1) {
        if (folders.contains(path))
            return true;
        path = parentOf(path);
    }
    return false;
}
} // namespace

// State of one started stream, held by both the FileEventStream and its thread. The descriptors
// close when the last of the two lets go, so a thread detached by stop() can still use them until
// run() returns.
struct FileEventStream::Impl {
    QStringList roots;
    std::chrono::milliseconds latency;
    Handler handler;
    std::function<void()> readyHandler;
    int watchLimit = -1;

    int inotifyFd = -1;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stopRequested = false;
    std::atomic<bool> running = false;

    // Guards ready and finished, which waitUntilReady() waits on. Once set, neither is cleared.
    mutable std::mutex readyMutex;
    mutable std::condition_variable readyChanged;
    bool ready = false;
    bool finished = false;

    // Guards the two fields below. marksClosed tells mark() that the thread will collect no more
    // marks, so it has to answer by itself.
    std::mutex markMutex;
    std::vector<MarkHandler> requestedMarks;
    bool marksClosed = false;

    // Guards the latest request, which replaces one not yet taken. The flag is needed because an
    // empty set is a real request too: it lifts all exclusions.
    std::mutex excludedMutex;
    QSet<QString> requestedExcluded;
    bool excludedRequested = false;

    QHash<QString, QSet<QString>> watchedSubfolders; // fixed once started

    // Touched only by the stream's thread.
    quint64 epoch = 0;
    QSet<QString> excluded;
    QHash<int, QString> folderByWatch;
    QHash<QString, int> watchByFolder;
    // Roots are treated apart: their own deletion or move is reported, and removeTree() and
    // applyExclusions() leave their watches in place.
    QSet<int> rootWatches;
    bool limitReported = false;
    bool watchesFreed = false;                       // since the limit was last hit
    bool retrying = false;                           // watching again what the limit kept unwatched
    QHash<QString, QHash<QString, Stamp>> unwatched; // folder the limit kept unwatched -> its contents
    std::optional<Clock::time_point> nextRescan;
    Batch batch;
    QSet<QString> batchPaths;
    // When the open batch is due; empty while no batch has been started.
    std::optional<Clock::time_point> deadline;

    ~Impl() {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void run();
    bool isLeftOut(const QString& folder) const;
    void setReady(bool isReady);
    void readEvents(bool toTheEnd = false);
    void answerMarks(bool closing);
    void handleEvent(const inotify_event& event);
    void addPath(const QString& path);
    void markBatchStarted();
    void deliver();
    bool watchFolder(const QString& path, bool isRoot);
    void forgetWatch(int wd);
    void addTree(const QString& path, bool isRoot, bool reportContents);
    void removeTree(const QString& path);
    void applyExclusions();
    void keepUnwatched(const QString& path);
    QHash<QString, Stamp> snapshot(const QString& path) const;
    void rescan();
};

void FileEventStream::setWatchLimitForTesting(int limit) {
    watchLimitForTesting = limit;
}

FileEventStream::FileEventStream(QStringList roots, double latencySeconds, Handler handler)
    : m_roots(std::move(roots))
    , m_latency(latencySeconds)
    , m_handler(std::move(handler)) {}

FileEventStream::~FileEventStream() {
    stop();
}

bool FileEventStream::isRunning() const {
    return m_impl && m_impl->running;
}

void FileEventStream::setReadyHandler(std::function<void()> handler) {
    m_readyHandler = std::move(handler);
}

bool FileEventStream::start() {
    if (m_impl)
        return true;
    auto impl = std::make_shared<Impl>();
    impl->roots = m_roots;
    // Rounded to whole milliseconds, with negative values raised to 0: 0.25 gives 250 ms, -1 gives
    // 0.
    impl->latency = std::chrono::milliseconds(std::max<long long>(0, std::llround(m_latency * 1000)));
    impl->handler = m_handler;
    impl->readyHandler = m_readyHandler;
    impl->excluded = m_excluded;
    impl->watchedSubfolders = m_watchedSubfolders;
    impl->watchLimit = watchLimitForTesting;
    impl->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    impl->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // If only one of the two was opened, Impl's destructor closes it.
    if (impl->inotifyFd < 0 || impl->wakeFd < 0)
        return false;
    // Set before the thread exists; set afterwards, it could overwrite the false that run() stores
    // when it ends early.
    impl->running = true;
    try {
        // The thread holds the state too, so a stop from inside the handler can let it finish alone.
        impl->thread = std::thread([impl] { impl->run(); });
    } catch (const std::system_error&) {
        impl->running = false;
        return false;
    }
    m_impl = std::move(impl);
    return true;
}

bool FileEventStream::waitUntilReady() const {
    if (!m_impl)
        return false;
    std::unique_lock lock(m_impl->readyMutex);
    // finished is part of the condition so that a stream stopped during its first walk releases
    // the waiter, which then gets false.
    m_impl->readyChanged.wait(lock, [&] { return m_impl->ready || m_impl->finished; });
    return m_impl->ready;
}

void FileEventStream::setExcludedFolders(QSet<QString> folders) {
    m_excluded = folders;
    if (!m_impl)
        return;
    {
        std::lock_guard lock(m_impl->excludedMutex);
        m_impl->requestedExcluded = std::move(folders);
        // The request is stored before the wake below, so the thread finds it when it wakes. The
        // thread works on a set of its own and takes this one over in applyExclusions().
        m_impl->excludedRequested = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_impl->wakeFd, &one, sizeof one);
}

void FileEventStream::setWatchedSubfolders(QHash<QString, QSet<QString>> subfoldersByFolder) {
    m_watchedSubfolders = std::move(subfoldersByFolder);
}

void FileEventStream::mark(MarkHandler done) {
    if (!done)
        return;
    if (m_impl) {
        std::unique_lock lock(m_impl->markMutex);
        // Checked under the same lock as the push: a mark is either in the list before
        // answerMarks() closes it or sees it closed, and so cannot be left unanswered.
        if (!m_impl->marksClosed) {
            m_impl->requestedMarks.push_back(std::move(done));
            lock.unlock();
            const uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(m_impl->wakeFd, &one, sizeof one);
            return;
        }
    }
    // Runs on the caller's thread with the lock already released. Epochs given out by the thread
    // start at 1, so 0 means that no stream took the mark.
    done(0);
}

void FileEventStream::stop() {
    if (!m_impl)
        return;
    auto impl = std::move(m_impl);
    impl->stopRequested = true;
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(impl->wakeFd, &one, sizeof one);
    // A thread cannot join itself. From any other thread the join means that no handler is running
    // any more when stop() returns.
    if (impl->thread.get_id() == std::this_thread::get_id())
        impl->thread.detach(); // stopped from the handler: the loop ends when the handler returns
    else if (impl->thread.joinable())
        impl->thread.join();
}

// Whether a folder below a root is left unwatched, and with it everything below it.
bool FileEventStream::Impl::isLeftOut(const QString& folder) const {
    if (excluded.contains(folder))
        return true;
    if (watchedSubfolders.isEmpty())
        return false;
    // With watchedSubfolders holding "/r/x" -> {"a"}, "/r/x/a" is kept and "/r/x/b" is left out,
    // while a folder whose parent has no entry is not limited. Only the direct parent is looked
    // up, as addTree() does not descend into a folder that is left out.
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    const auto limited = watchedSubfolders.constFind(folder.left(slash));
    return limited != watchedSubfolders.constEnd() && !limited->contains(folder.mid(slash + 1));
}

void FileEventStream::Impl::setReady(bool isReady) {
    {
        std::lock_guard lock(readyMutex);
        if (isReady)
            ready = true;
        else
            finished = true;
    }
    readyChanged.notify_all();
}

void FileEventStream::Impl::run() {
    // Watch first, then list, folder by folder: whatever changes once a folder is watched is an
    // event, the rest is listed. A stop ends the walk early.
    for (const QString& root : std::as_const(roots))
        addTree(root, true, false);
    // A stop during the walk skips the ready handler; waiters are then released by setReady(false)
    // at the end.
    if (!stopRequested) {
        if (readyHandler)
            readyHandler();
        setReady(true);
    }
    while (!stopRequested) {
        // Sleeps until the batch or the rescan is due, whichever comes first. With neither pending
        // the timeout stays -1 and poll waits for a descriptor alone.
        std::optional<Clock::time_point> wake = deadline;
        if (nextRescan && (!wake || *nextRescan < *wake))
            wake = nextRescan;
        int timeout = -1;
        if (wake) {
            // Rounded up: 0.4 ms left becomes 1. Rounding down would give 0 and spin through the
            // loop until the deadline had really passed.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now()).count();
            timeout = int(std::max<long long>(0, left));
        }
        pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int ready = ::poll(fds, 2, timeout);
        if (stopRequested)
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            // One read resets the eventfd however many wakes were written. It comes before the
            // requests are collected, so a request arriving in between wakes the loop again
            // instead of being lost.
            uint64_t count;
            [[maybe_unused]] auto read = ::read(wakeFd, &count, sizeof count);
            applyExclusions();
            answerMarks(false);
        }
        if (ready > 0 && (fds[0].revents & POLLIN))
            readEvents();
        if (nextRescan && Clock::now() >= *nextRescan && !stopRequested)
            rescan();
        if (deadline && Clock::now() >= *deadline && !stopRequested)
            deliver();
    }
    running = false;
    // Answers the marks still pending without reading further events and closes the list.
    answerMarks(true);
    setReady(false);
}

void FileEventStream::Impl::answerMarks(bool closing) {
    std::vector<MarkHandler> marks;
    {
        std::lock_guard lock(markMutex);
        // Taken out under the lock and called without it, so a callback may itself call mark().
        marks.swap(requestedMarks);
        marksClosed = closing;
    }
    if (marks.empty())
        return;
    // Everything the kernel queued before the marks were asked for is read now, and goes out in
    // a batch of the old epoch.
    if (!closing) {
        readEvents(true);
        if (deadline)
            deliver();
    }
    // Raised after the old batch went out: with epoch 0, that batch carries 0, the marks get 1 and
    // later batches carry 1. A batch whose epoch is at least the mark's was therefore delivered
    // after the mark.
    ++epoch;
    for (const MarkHandler& done : marks)
        done(epoch);
}

void FileEventStream::Impl::readEvents(bool toTheEnd) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length <= 0)
            return; // EAGAIN: drained
        // Exclusions asked for before these events were read apply to them.
        applyExclusions();
        // Records vary in length: each is the fixed header plus event->len bytes of padded name.
        for (char* p = buffer; p < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            handleEvent(*event);
            p += sizeof(inotify_event) + event->len;
        }
        if (!toTheEnd && deadline && Clock::now() >= *deadline)
            return; // a steady stream of events must not hold back the batch
    }
}

void FileEventStream::Impl::handleEvent(const inotify_event& event) {
    // Checked before the lookup because an overflow record carries no valid watch descriptor and
    // would be dropped there as unknown.
    if (event.mask & IN_Q_OVERFLOW) {
        batch.eventsDropped = true;
        markBatchStarted();
        return;
    }
    auto folder = folderByWatch.constFind(event.wd);
    if (folder == folderByWatch.constEnd())
        return; // a watch we already let go of
    // The kernel has removed this watch, for instance because the folder was deleted. After our
    // own inotify_rm_watch the tables no longer know the descriptor, so that case has already
    // returned above.
    if (event.mask & IN_IGNORED) {
        forgetWatch(event.wd);
        return;
    }
    const QString folderPath = *folder;
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // Below a root the parent folder reports the same change under the right name.
        if (rootWatches.contains(event.wd)) {
            batch.rootChanged = true;
            addPath(folderPath);
        }
        return;
    }
    if (event.mask & IN_UNMOUNT) {
        if (rootWatches.contains(event.wd)) {
            batch.rootChanged = true;
            addPath(folderPath);
        }
        return;
    }

    QString path = folderPath;
    // The kernel pads the name with NULs; it ends at the first one.
    if (event.len > 0)
        path += QLatin1Char('/') + QFile::decodeName(QByteArray(event.name));
    addPath(path);

    if (event.mask & IN_ISDIR) {
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            if (!isLeftOut(path))
                batch.addedFolders.append(path);
            // Contents are reported because they may predate the watch: with "a/b" created in one
            // go, "b" can exist before "a" is watched and would cause no event.
            addTree(path, false, true);
        } else if (event.mask & IN_MOVED_FROM)
            removeTree(path); // its watches would otherwise report under the old name
    }
}

void FileEventStream::Impl::markBatchStarted() {
    // Later changes do not move the deadline, so steady activity cannot postpone a batch for ever.
    if (!deadline)
        deadline = Clock::now() + latency;
}

void FileEventStream::Impl::addPath(const QString& path) {
    markBatchStarted();
    if (!batchPaths.contains(path)) {
        batchPaths.insert(path);
        batch.paths.append(path);
    }
}

void FileEventStream::Impl::deliver() {
    batch.epoch = epoch;
    // The batch is moved out and the state reset before the handler runs, so the next change opens
    // a fresh batch with a deadline of its own.
    Batch delivered = std::move(batch);
    batch = Batch();
    batchPaths.clear();
    deadline.reset();
    if (handler)
        handler(delivered);
}

bool FileEventStream::Impl::watchFolder(const QString& path, bool isRoot) {
    int wd = -1;
    // Sets the error the kernel gives at its own limit, so a limit set for testing takes the same
    // path below.
    if (watchLimit >= 0 && folderByWatch.size() >= watchLimit)
        errno = ENOSPC;
    else
        wd = ::inotify_add_watch(inotifyFd, QFile::encodeName(path).constData(),
                                 isRoot ? kChangeMask : kSubfolderMask);
    if (wd < 0) {
        if (errno == ENOSPC) {
            // The system's watch limit: this folder and all below it are rescanned instead.
            keepUnwatched(path);
            // During a retry rescan() has just compared this folder, so the handler need not be
            // asked to rescan.
            if (retrying)
                return false;
            if (!limitReported) {
                limitReported = true;
                batch.watchLimitReached = true;
            }
            batch.mustRescan = true;
            markBatchStarted();
        } else if (errno != ENOENT && errno != ENOTDIR) {
            // A folder that vanished in the meantime needs nothing; anything else leaves a blind spot.
            batch.mustRescan = true;
            markBatchStarted();
        }
        return false;
    }
    // The same folder under a second name (it moved) keeps one watch: the newer name wins.
    const auto known = folderByWatch.constFind(wd);
    // Without this the old name would still lead to the watch, and the folder would count as
    // watched under both.
    if (known != folderByWatch.constEnd())
        watchByFolder.remove(*known);
    folderByWatch.insert(wd, path);
    watchByFolder.insert(path, wd);
    if (isRoot)
        rootWatches.insert(wd);
    return true;
}

void FileEventStream::Impl::forgetWatch(int wd) {
    const auto folder = folderByWatch.constFind(wd);
    if (folder == folderByWatch.constEnd())
        return;
    const auto byFolder = watchByFolder.constFind(*folder);
    // The path may already belong to a newer watch: when a folder is deleted and created again,
    // the old watch's IN_IGNORED must not remove the new entry.
    if (byFolder != watchByFolder.constEnd() && *byFolder == wd)
        watchByFolder.erase(byFolder);
    folderByWatch.erase(folder);
    rootWatches.remove(wd);
    watchesFreed = true;
}

// Watches a folder and everything below it, depth first. With reportContents the entries found are
// added to the batch as changes; the first walk and lifted exclusions pass false, as those entries
// are not new.
void FileEventStream::Impl::addTree(const QString& path, bool isRoot, bool reportContents) {
    if (stopRequested || (!isRoot && isLeftOut(path)))
        return;
    // Watch first, then list: whatever appears after the watch is an event, the rest is listed.
    if (!watchFolder(path, isRoot)) {
        // Left to rescans, a new folder's contents are news all the same.
        const auto kept = unwatched.constFind(path);
        if (reportContents && kept != unwatched.constEnd())
            for (auto it = kept->keyBegin(); it != kept->keyEnd(); ++it)
                if (*it != path)
                    addPath(*it);
        return;
    }
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        if (errno != ENOENT && errno != ENOTDIR) {
            batch.mustRescan = true;
            markBatchStarted();
        }
        return;
    }
    QStringList subfolders;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        const QString child = path + QLatin1Char('/') + QFile::decodeName(name);
        // An entry created between the watch and this listing turns up here and as an event;
        // addPath() keeps it once per batch.
        if (reportContents)
            addPath(child);
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems do not give the type, so it is looked up. A symbolic link to a folder
        // does not count as a folder either way.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            isFolder =
                ::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            subfolders.append(child);
    }
    ::closedir(dir);
    // Recursing only after closedir keeps one folder open at a time, however deep the tree is.
    for (const QString& subfolder : subfolders)
        addTree(subfolder, false, reportContents);
}

void FileEventStream::Impl::removeTree(const QString& path) {
    // The trailing slash keeps siblings apart: "/r/ab" starts with "/r/a" but not with "/r/a/".
    const QString prefix = path + QLatin1Char('/');
    // A copy of the keys, because forgetWatch() erases from the table during the loop.
    const QList<int> watches = folderByWatch.keys();
    for (int wd : watches) {
        const QString& folder = folderByWatch.value(wd);
        if (!rootWatches.contains(wd) && (folder == path || folder.startsWith(prefix))) {
            ::inotify_rm_watch(inotifyFd, wd);
            forgetWatch(wd);
        }
    }
    for (auto it = unwatched.begin(); it != unwatched.end();) {
        if (it.key() == path || it.key().startsWith(prefix))
            it = unwatched.erase(it);
        else
            ++it;
    }
}

void FileEventStream::Impl::applyExclusions() {
    QSet<QString> requested;
    {
        std::lock_guard lock(excludedMutex);
        if (!excludedRequested)
            return;
        excludedRequested = false;
        requested = std::move(requestedExcluded);
    }
    // Going from {A, B} to {B, C}, C is added and loses its watches, A is removed from the set and
    // may be watched again, and B is left alone.
    const QSet<QString> added = requested - excluded;
    const QSet<QString> removed = excluded - requested;
    // Set before the addTree() calls below, which consult it through isLeftOut().
    excluded = requested;

    if (!added.isEmpty()) {
        const QList<int> watches = folderByWatch.keys();
        for (int wd : watches) {
            if (!rootWatches.contains(wd) && isAtOrBelowAny(folderByWatch.value(wd), added)) {
                ::inotify_rm_watch(inotifyFd, wd);
                forgetWatch(wd);
            }
        }
        for (auto it = unwatched.begin(); it != unwatched.end();) {
            if (isAtOrBelowAny(it.key(), added))
                it = unwatched.erase(it);
            else
                ++it;
        }
    }
    // A folder no longer excluded is watched when its parent is (and nothing above excludes it).
    for (const QString& folder : removed)
        if (watchByFolder.contains(parentOf(folder)) && !watchByFolder.contains(folder) &&
            !isAtOrBelowAny(folder, excluded))
            addTree(folder, false, false);
}

void FileEventStream::Impl::keepUnwatched(const QString& path) {
    // A snapshot covers the whole tree below its folder, so a folder at or below one already kept
    // needs no entry of its own.
    for (QString folder = path; folder.size() > 1; folder = parentOf(folder))
        if (unwatched.contains(folder))
            return;
    unwatched.insert(path, snapshot(path));
    // The limit was hit just now, so a retry is worthwhile only after another watch is let go of.
    watchesFreed = false;
    // A rescan already planned keeps its time; otherwise a run of failing folders would keep
    // pushing it back.
    if (!nextRescan)
        nextRescan = Clock::now() + rescanInterval;
}

QHash<QString, Stamp> FileEventStream::Impl::snapshot(const QString& path) const {
    QHash<QString, Stamp> stamps;
    QStringList folders{path};
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return stamps;
    // The folder itself is included, so an empty result means it could not be examined, which
    // rescan() takes as gone.
    stamps.insert(path, {nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), qint64(info.st_size), true});
    while (!folders.isEmpty() && !stopRequested) {
        const QString folder = folders.takeLast();
        DIR* dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            continue;
        while (dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const QString child = folder + QLatin1Char('/') + QFile::decodeName(name);
            const bool isFolder = S_ISDIR(info.st_mode);
            // Neither listed nor entered, so changes to a folder that is left out do not show up
            // in the comparison.
            if (isFolder && isLeftOut(child))
                continue;
            stamps.insert(child, {nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), qint64(info.st_size),
                                  isFolder});
            if (isFolder)
                folders.append(child);
        }
        ::closedir(dir);
    }
    return stamps;
}

void FileEventStream::Impl::rescan() {
    nextRescan.reset();
    const QStringList folders = unwatched.keys();
    const bool retryWatches = watchesFreed;
    for (const QString& folder : folders) {
        if (stopRequested)
            return;
        // Taken out first, or keepUnwatched() would find the old entry during a retry and not
        // store a new snapshot.
        const QHash<QString, Stamp> before = unwatched.take(folder);
        QHash<QString, Stamp> now = snapshot(folder);
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const auto old = before.constFind(it.key());
            if (old == before.constEnd() || !(*old == *it))
                addPath(it.key());
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (!now.contains(it.key()))
                addPath(it.key());
        if (now.isEmpty())
            continue; // gone: its parent's watch (or rescan) has reported that
        // Watches were let go of since the limit was hit: try this folder again.
        if (retryWatches && watchByFolder.contains(parentOf(folder))) {
            retrying = true;
            // May succeed in part: the folder gets its watch while subfolders that hit the limit
            // again get entries of their own in unwatched.
            addTree(folder, false, false);
            retrying = false;
        } else
            unwatched.insert(folder, std::move(now));
    }
    // Planned from the end of this pass, so a slow comparison is still followed by a full
    // interval. With nothing left unwatched, rescans stop.
    if (!unwatched.isEmpty())
        nextRescan = Clock::now() + rescanInterval;
}
