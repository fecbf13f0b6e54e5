#include "git/StreamingProcess.h"

#include "git/GitError.h"
#include "platform/ChildProcess.h"

#include <QDir>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <qcoro/qcorofuture.h>
#include <thread>
#include <unistd.h>

namespace {

// One decoder for the whole stream, so a character split across two reads stays whole.
class StreamDecoder : public QStringDecoder {
public:
    StreamDecoder()
        : QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom) {}
    // What is left at the end of the stream: an unfinished sequence is one replacement character.
    QString finish() {
        if (state.remainingChars == 0)
            return {};
        resetState();
        return QString(QChar::ReplacementCharacter);
    }
};

void setNonBlocking(int fd, bool nonBlocking) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

} // namespace

struct StreamingProcess::Shared {
    ChildProcess::Options options;
    ChildProcess child;
    bool launched = false;
    // Held around each handler call and by the destructor, so no call outlives the instance.
    std::mutex handlerLock;
    bool released = false;

    mutable std::mutex outputLock; // guards decoder and output, never held while the handler runs
    StreamDecoder decoder;
    QString output;

    std::mutex inputLock; // send() against the close at the end of the run
    UniqueFd input;

    // Appends the bytes; returns whether the text grew, with a copy of all of it.
    bool append(QByteArrayView bytes, QString* whole) {
        std::lock_guard lock(outputLock);
        const QString text = decoder(bytes);
        output += text;
        if (whole)
            *whole = output;
        return !text.isEmpty();
    }

    StreamingProcess::Result pump(const OutputHandler& onOutput);
};

StreamingProcess::Result StreamingProcess::Shared::pump(const OutputHandler& onOutput) {
    // The child's exit is noticed through this pipe while the output pipe is still open: a
    // grandchild (a browser started by the child) can keep it open long after.
    UniqueFd exitedRead, exitedWrite;
    int fds[2];
    const bool haveWakePipe = ::pipe2(fds, O_CLOEXEC) == 0;
    if (haveWakePipe) {
        exitedRead.reset(fds[0]);
        exitedWrite.reset(fds[1]);
    }
    ChildExit exit;
    std::thread waiter([this, &exit, &exitedWrite] {
        exit = child.waitForExit();
        if (exitedWrite.isValid())
            (void)::write(exitedWrite.get(), "x", 1);
    });

    const int outputFd = child.output().get();
    char buffer[65536];
    bool endOfFile = false;
    while (!endOfFile) {
        pollfd polled[2] = {{outputFd, POLLIN, 0}, {exitedRead.get(), POLLIN, 0}};
        if (::poll(polled, haveWakePipe ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Once the child has ended the handler is not called again; the rest is drained below.
        if (polled[1].revents != 0)
            break;
        if (polled[0].revents == 0)
            continue;
        const ssize_t count = ::read(outputFd, buffer, sizeof buffer);
        if (count > 0) {
            QString whole;
            if (append(QByteArrayView(buffer, count), &whole) && onOutput) {
                std::lock_guard lock(handlerLock);
                if (!released)
                    onOutput(whole);
            }
        } else if (count == 0 || errno != EINTR) {
            endOfFile = true;
        }
    }
    waiter.join();

    if (!endOfFile) {
        // Take only what is already in the pipe: everything the child wrote before it ended.
        setNonBlocking(outputFd, true);
        for (;;) {
            const ssize_t count = ::read(outputFd, buffer, sizeof buffer);
            if (count > 0)
                append(QByteArrayView(buffer, count), nullptr);
            else if (count == 0 || errno != EINTR)
                break;
        }
    }

    Result result{exit.code, exit.signalled, {}};
    {
        std::lock_guard lock(outputLock);
        output += decoder.finish();
        result.output = output;
    }

    if (!endOfFile) {
        // Whoever still holds the write end must never block on a full pipe or get a broken one.
        setNonBlocking(outputFd, false);
        std::thread([fd = child.output().release()] {
            char discard[4096];
            for (;;) {
                const ssize_t count = ::read(fd, discard, sizeof discard);
                if (count == 0 || (count < 0 && errno != EINTR))
                    break;
            }
            ::close(fd);
        }).detach();
    }
    return result;
}

namespace {

// Kept out of the coroutine: GCC 12 mishandles lambdas that capture inside coroutine bodies.
QFuture<StreamingProcess::Result> startPump(const std::shared_ptr<StreamingProcess::Shared>& shared,
                                            const StreamingProcess::OutputHandler& onOutput) {
    return QtConcurrent::run(blockingPool(), [shared, onOutput] { return shared->pump(onOutput); });
}

} // namespace

StreamingProcess::StreamingProcess(QString executable, QStringList arguments, Environment overrides,
                                   QStringList removedVariables)
    : m_shared(std::make_shared<Shared>()) {
    ChildProcess::Options& options = m_shared->options;
    options.executable = std::move(executable);
    options.arguments = std::move(arguments);
    options.environment = processEnvironment(overrides, removedVariables);
    options.workingDirectory = QDir::homePath();
    options.input = ChildProcess::Input::Pipe;
    options.errorOutput = ChildProcess::ErrorOutput::MergedWithOutput;
}

StreamingProcess::~StreamingProcess() {
    // Waits for a handler call in progress: what the handler captured may go right after this.
    std::lock_guard lock(m_shared->handlerLock);
    m_shared->released = true;
}

QCoro::Task<StreamingProcess::Result> StreamingProcess::run(OutputHandler onOutput) {
    // Held for the whole run: the instance may be released while the child still runs.
    const std::shared_ptr<Shared> shared = m_shared;
    Q_ASSERT(!shared->launched);
    if (const std::optional<QString> failure = shared->child.start(shared->options))
        throw GitError(*failure);
    shared->launched = true;
    {
        std::lock_guard lock(shared->inputLock);
        shared->input = std::move(shared->child.input());
        // send() runs on the caller's thread, which must never wait for the child to read.
        setNonBlocking(shared->input.get(), true);
    }
    Result result = co_await startPump(shared, onOutput);
    {
        std::lock_guard lock(shared->inputLock);
        shared->input.reset();
    }
    co_return result;
}

void StreamingProcess::send(const QString& text) {
    std::lock_guard lock(m_shared->inputLock);
    if (m_shared->input.isValid())
        ChildProcess::writeAll(m_shared->input.get(), text.toUtf8());
}

bool StreamingProcess::isRunning() const {
    return m_shared->child.isRunning();
}

void StreamingProcess::terminate() {
    m_shared->child.terminate();
}

QString StreamingProcess::output() const {
    std::lock_guard lock(m_shared->outputLock);
    return m_shared->output;
}
