#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

// A file descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// How a child ended: its exit code, or for a child ended by a signal the signal number.
struct ChildExit {
    int code = 0;
    bool signalled = false;
    bool operator==(const ChildExit&) const = default;
};

// One child process started with posix_spawn: never through a shell, in a session of its own,
// with default signal dispositions and an empty signal mask. Every pipe end the program keeps is
// close-on-exec, so children started concurrently never inherit each other's pipes.
// The owner must call waitForExit() once for every started child.
class ChildProcess {
public:
    enum class Input { NullDevice, Pipe };
    enum class ErrorOutput { Separate, MergedWithOutput };

    struct Options {
        QString executable;    // a path; the search path is never consulted
        QStringList arguments; // without the program name
        std::optional<QString> workingDirectory;
        QMap<QString, QString> environment; // the complete environment of the child
        Input input = Input::NullDevice;
        ErrorOutput errorOutput = ErrorOutput::Separate;
    };

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Launches the child. Returns nothing on success, else the system's description of the failure.
    std::optional<QString> start(const Options& options);

    pid_t pid() const { return m_state->pid; }
    // The program's ends of the pipes; invalid where no pipe was asked for.
    UniqueFd& input() { return m_input; }
    UniqueFd& output() { return m_output; }
    UniqueFd& error() { return m_error; }

    // Blocks until the child has ended and reaps it. Call once, from any one thread.
    ChildExit waitForExit();
    // True from a successful start until the child has ended.
    bool isRunning() const;
    // Sends SIGTERM unless the child has already been reaped (so a reused pid is never hit), and
    // SIGKILL once terminationGrace later if it has not been reaped by then: a child that ignores
    // SIGTERM must not hold its reader for ever. Returns at once; the owner's waitForExit reaps.
    void terminate();
    // The same for the child's whole process group (it leads a session of its own), so helpers
    // it started that still hold its pipes end too.
    void terminateGroup();
    static constexpr std::chrono::milliseconds terminationGrace{1500};
    // Blocks until every child ended so far has been reaped or sent its SIGKILL, at most for
    // terminationGrace: for the program's last moment, which would otherwise leave a child that
    // ignores SIGTERM running after it.
    static void awaitTerminations();

    // Reads the descriptor to its end (retrying on interruption).
    static QByteArray readToEnd(int fd);
    // Writes everything; false on the first failure (such as a reader that went away).
    static bool writeAll(int fd, QByteArrayView data);

private:
    // Shared with the SIGKILL that follows a termination, which may outlive this object.
    struct State {
        std::mutex mutex;
        std::condition_variable reapedChanged;
        pid_t pid = -1;
        bool ended = false;  // the child has ended (it may not be reaped yet)
        bool reaped = false; // waitpid has collected it; the pid may be reused
        bool killScheduled = false;
        pid_t killTarget = 0; // the child, or its group (a negative pid)
    };
    void end(bool wholeGroup);

    UniqueFd m_input;
    UniqueFd m_output;
    UniqueFd m_error;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
