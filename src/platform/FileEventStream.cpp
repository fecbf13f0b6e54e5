#include "platform/FileEventStream.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Changes only: no IN_ACCESS / IN_OPEN / IN_CLOSE_NOWRITE, so reads never wake us.
constexpr uint32_t kChangeMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                 IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Below a root, never follow a symbolic link out of the tree.
constexpr uint32_t kSubfolderMask = kChangeMask | IN_ONLYDIR | IN_DONT_FOLLOW;

using Clock = std::chrono::steady_clock;
} // namespace

struct FileEventStream::Impl {
    QStringList roots;
    std::chrono::milliseconds latency;
    Handler handler;

    int inotifyFd = -1;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stopRequested = false;
    std::atomic<bool> running = false;

    // Touched only by the stream's thread.
    QHash<int, QString> folderByWatch;
    QSet<int> rootWatches;
    Batch batch;
    QSet<QString> batchPaths;
    std::optional<Clock::time_point> deadline;

    ~Impl() {
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void run();
    void readEvents();
    void handleEvent(const inotify_event& event);
    void addPath(const QString& path);
    void markBatchStarted();
    void deliver();
    bool watchFolder(const QString& path, bool isRoot);
    void addTree(const QString& path, bool isRoot, bool reportContents);
    void removeTree(const QString& path);
};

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

bool FileEventStream::start() {
    if (m_impl)
        return true;
    auto impl = std::make_shared<Impl>();
    impl->roots = m_roots;
    impl->latency = std::chrono::milliseconds(std::max<long long>(0, std::llround(m_latency * 1000)));
    impl->handler = m_handler;
    impl->inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    impl->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl->inotifyFd < 0 || impl->wakeFd < 0)
        return false;
    // Watching starts before start() returns, so nothing that happens afterwards is missed.
    for (const QString& root : impl->roots)
        impl->addTree(root, true, false);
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

void FileEventStream::stop() {
    if (!m_impl)
        return;
    auto impl = std::move(m_impl);
    impl->stopRequested = true;
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(impl->wakeFd, &one, sizeof one);
    if (impl->thread.get_id() == std::this_thread::get_id())
        impl->thread.detach(); // stopped from the handler: the loop ends when the handler returns
    else if (impl->thread.joinable())
        impl->thread.join();
}

void FileEventStream::Impl::run() {
    while (!stopRequested) {
        int timeout = -1;
        if (deadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout = int(std::max<long long>(0, left));
        }
        pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int ready = ::poll(fds, 2, timeout);
        if (stopRequested)
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && (fds[0].revents & POLLIN))
            readEvents();
        if (deadline && Clock::now() >= *deadline && !stopRequested)
            deliver();
    }
    running = false;
}

void FileEventStream::Impl::readEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length <= 0)
            return; // EAGAIN: drained
        for (char* p = buffer; p < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            handleEvent(*event);
            p += sizeof(inotify_event) + event->len;
        }
        if (deadline && Clock::now() >= *deadline)
            return; // a steady stream of events must not hold back the batch
    }
}

void FileEventStream::Impl::handleEvent(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
        batch.eventsDropped = true;
        markBatchStarted();
        return;
    }
    auto folder = folderByWatch.constFind(event.wd);
    if (folder == folderByWatch.constEnd())
        return; // a watch we already let go of
    if (event.mask & IN_IGNORED) {
        folderByWatch.remove(event.wd);
        rootWatches.remove(event.wd);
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
        if (event.mask & (IN_CREATE | IN_MOVED_TO))
            addTree(path, false, true);
        else if (event.mask & IN_MOVED_FROM)
            removeTree(path); // its watches would otherwise report under the old name
    }
}

void FileEventStream::Impl::markBatchStarted() {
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
    Batch delivered = std::move(batch);
    batch = Batch();
    batchPaths.clear();
    deadline.reset();
    if (handler)
        handler(delivered);
}

bool FileEventStream::Impl::watchFolder(const QString& path, bool isRoot) {
    int wd = ::inotify_add_watch(inotifyFd, QFile::encodeName(path).constData(),
                                 isRoot ? kChangeMask : kSubfolderMask);
    if (wd < 0) {
        // A folder that vanished in the meantime needs nothing; anything else leaves a blind spot.
        if (errno != ENOENT && errno != ENOTDIR) {
            batch.mustRescan = true;
            markBatchStarted();
        }
        return false;
    }
    folderByWatch.insert(wd, path);
    if (isRoot)
        rootWatches.insert(wd);
    return true;
}

void FileEventStream::Impl::addTree(const QString& path, bool isRoot, bool reportContents) {
    // Watch first, then list: whatever appears after the watch is an event, the rest is listed.
    if (!watchFolder(path, isRoot))
        return;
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
        if (reportContents)
            addPath(child);
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info;
            isFolder =
                ::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            subfolders.append(child);
    }
    ::closedir(dir);
    for (const QString& subfolder : subfolders)
        addTree(subfolder, false, reportContents);
}

void FileEventStream::Impl::removeTree(const QString& path) {
    const QString prefix = path + QLatin1Char('/');
    for (auto it = folderByWatch.begin(); it != folderByWatch.end();) {
        if (!rootWatches.contains(it.key()) && (it.value() == path || it.value().startsWith(prefix))) {
            ::inotify_rm_watch(inotifyFd, it.key());
            it = folderByWatch.erase(it);
        } else {
            ++it;
        }
    }
}
