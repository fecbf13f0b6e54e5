#include "platform/ChildProcess.h"

#include "platform/LosslessText.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

namespace {

QString systemErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which need not be in the buffer.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

// A child that quits without reading its input must never take the program down with it.
void ignoreBrokenPipeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Keeps the program's descriptors away from 0, 1 and 2 so the child's dup2 calls cannot
// overwrite one end while placing another (possible when the program started with a standard
// stream closed).
bool moveAboveStandardStreams(UniqueFd& fd) {
    if (fd.get() > 2)
        return true;
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0)
        return false;
    fd.reset(moved);
    return true;
}

// Returns errno on failure.
int makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    if (!moveAboveStandardStreams(readEnd) || !moveAboveStandardStreams(writeEnd))
        return errno;
    return 0;
}

// The SIGKILLs still waiting out their grace.
struct PendingKills {
    std::mutex mutex;
    std::condition_variable none;
    int count = 0;
};
PendingKills& pendingKills() {
    static auto* const pending = new PendingKills; // never destroyed: detached threads use it at exit
    return *pending;
}

struct SpawnAttributes {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnAttributes() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

std::optional<QString> ChildProcess::start(const Options& options) {
    ignoreBrokenPipeOnce();

    // The child's ends stay here only until the spawn; the program keeps the others.
    UniqueFd childInput, childOutput, childError;
    int error = 0;
    if (options.input == Input::Pipe) {
        error = makePipe(childInput, m_input);
    } else {
        childInput.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!childInput.isValid() || !moveAboveStandardStreams(childInput))
            error = errno;
    }
    if (error == 0)
        error = makePipe(m_output, childOutput);
    if (error == 0 && options.errorOutput == ErrorOutput::Separate)
        error = makePipe(m_error, childError);
    if (error != 0) {
        m_input.reset();
        m_output.reset();
        m_error.reset();
        return systemErrorText(error);
    }

    SpawnAttributes spawn;
    posix_spawn_file_actions_adddup2(&spawn.actions, childInput.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&spawn.actions, childOutput.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(
        &spawn.actions, childError.isValid() ? childError.get() : childOutput.get(), STDERR_FILENO);
    const QByteArray directory =
        options.workingDirectory ? LosslessText::encode(*options.workingDirectory) : QByteArray();
    if (options.workingDirectory)
        posix_spawn_file_actions_addchdir_np(&spawn.actions, directory.constData());

    // A session of its own keeps ssh and gpg away from any terminal the program was started
    // from; dispositions and mask are reset because ignored signals survive exec.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    posix_spawnattr_setsigdefault(&spawn.attributes, &all);
    posix_spawnattr_setflags(&spawn.attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const QByteArray executable = QFile::encodeName(options.executable);
    std::vector<QByteArray> argumentBytes;
    argumentBytes.reserve(options.arguments.size() + 1);
    argumentBytes.push_back(executable);
    // Lossless: a path git printed in bytes that are not UTF-8 goes back as those bytes.
    for (const QString& argument : options.arguments)
        argumentBytes.push_back(LosslessText::encode(argument));
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<QByteArray> environmentBytes;
    environmentBytes.reserve(options.environment.size());
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
        environmentBytes.push_back(it.key().toUtf8() + '=' + it.value().toUtf8());
    std::vector<char*> envp;
    for (QByteArray& entry : environmentBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    error = ::posix_spawn(&pid, executable.constData(), &spawn.actions, &spawn.attributes, argv.data(),
                          envp.data());
    if (error != 0) {
        m_input.reset();
        m_output.reset();
        m_error.reset();
        return systemErrorText(error);
    }
    std::lock_guard lock(m_state->mutex);
    m_state->pid = pid;
    return std::nullopt;
}

ChildExit ChildProcess::waitForExit() {
    if (m_state->pid <= 0)
        return {-1, false};
    // Wait without reaping first, so terminate() can never signal a pid that was reused.
    siginfo_t info{};
    int result;
    do {
        result = ::waitid(P_PID, id_t(m_state->pid), &info, WEXITED | WNOWAIT);
    } while (result != 0 && errno == EINTR);

    std::unique_lock lock(m_state->mutex);
    m_state->ended = true;
    if (m_state->reaped)
        return {-1, false};
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(m_state->pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    m_state->reaped = true;
    lock.unlock();
    m_state->reapedChanged.notify_all();
    if (reaped != m_state->pid)
        return {-1, false};
    if (WIFSIGNALED(status))
        return {WTERMSIG(status), true};
    return {WEXITSTATUS(status), false};
}

bool ChildProcess::isRunning() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->pid > 0 && !m_state->ended;
}

void ChildProcess::terminate() {
    end(false);
}

void ChildProcess::terminateGroup() {
    end(true);
}

void ChildProcess::end(bool wholeGroup) {
    const std::shared_ptr<State> state = m_state;
    std::lock_guard lock(state->mutex);
    // Until the child is reaped its pid (and the group it leads) cannot name another process.
    if (state->pid <= 0 || state->reaped)
        return;
    const pid_t target = wholeGroup ? -state->pid : state->pid;
    ::kill(target, SIGTERM);
    if (wholeGroup || !state->killScheduled)
        state->killTarget = target;
    if (state->killScheduled)
        return;
    state->killScheduled = true;
    PendingKills& pending = pendingKills();
    {
        std::lock_guard counting(pending.mutex);
        ++pending.count;
    }
    // Waits on a thread of its own, so the caller (often the GUI thread) never waits.
    std::thread([state, &pending] {
        {
            std::unique_lock lock(state->mutex);
            if (!state->reapedChanged.wait_for(lock, terminationGrace, [&] { return state->reaped; }))
                ::kill(state->killTarget, SIGKILL);
        }
        {
            std::lock_guard counting(pending.mutex);
            --pending.count;
        }
        pending.none.notify_all();
    }).detach();
}

void ChildProcess::awaitTerminations() {
    PendingKills& pending = pendingKills();
    std::unique_lock lock(pending.mutex);
    pending.none.wait(lock, [&] { return pending.count == 0; });
}

QByteArray ChildProcess::readToEnd(int fd) {
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0)
            data.append(buffer, count);
        else if (count == 0 || errno != EINTR)
            return data;
    }
}

bool ChildProcess::writeAll(int fd, QByteArrayView data) {
    const char* next = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t count = ::write(fd, next, size_t(left));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += count;
        left -= count;
    }
    return true;
}
