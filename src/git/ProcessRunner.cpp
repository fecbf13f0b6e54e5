#include "git/ProcessRunner.h"

#include "git/GitError.h"
#include "platform/CancellationToken.h"
#include "platform/ChildProcess.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThreadPool>
#include <cerrno>
#include <thread>
#include <unistd.h>

namespace {

const QString kDefaultSearchPath = QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
const QString kLeadingFolders = QStringLiteral("/opt/homebrew/bin:/usr/local/bin");

// Joins a thread when the run leaves its scope, also when it leaves by an exception.
class JoiningThread {
public:
    template<typename F>
    explicit JoiningThread(F&& body)
        : m_thread(std::forward<F>(body)) {}
    ~JoiningThread() { join(); }
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

// Registers a cancel action for the lifetime of a scope.
class CancelAction {
public:
    CancelAction(CancellationToken& token, std::function<void()> action)
        : m_token(token) {
        m_token.setOnCancel(std::move(action));
    }
    ~CancelAction() { m_token.setOnCancel({}); }
    CancelAction(const CancelAction&) = delete;
    CancelAction& operator=(const CancelAction&) = delete;

private:
    CancellationToken& m_token;
};

// A child ended by a signal never succeeded, whatever its signal number.
bool isAccepted(const ChildExit& exit, const QSet<int>& acceptedExitCodes) {
    return !exit.signalled && acceptedExitCodes.contains(exit.code);
}

// Standard error, else standard output (with a consumer, its end), says what went wrong.
[[noreturn]] void throwFailure(const QString& executable, const QStringList& arguments,
                               const ProcessOutput& result) {
    QString message = QString::fromUtf8(result.standardError).trimmed();
    if (message.isEmpty())
        message = QString::fromUtf8(result.standardOutput).trimmed();
    if (message.isEmpty()) {
        QStringList words{QFileInfo(executable).fileName()};
        words << arguments;
        message = words.join(QLatin1Char(' ')) + QStringLiteral(" failed with exit code ") +
                  QString::number(result.exit.code) + QLatin1Char('.');
    }
    throw GitError(message);
}

// The program reads what its children say (git's refusals, authentication failures), so they
// speak untranslated. Only the message category changes: the character set stays the user's, so
// paths and text keep their encoding.
void useUntranslatedMessages(Environment& environment) {
    static const QStringList categories{
        QStringLiteral("LC_CTYPE"),       QStringLiteral("LC_NUMERIC"),        QStringLiteral("LC_TIME"),
        QStringLiteral("LC_COLLATE"),     QStringLiteral("LC_MONETARY"),       QStringLiteral("LC_PAPER"),
        QStringLiteral("LC_NAME"),        QStringLiteral("LC_ADDRESS"),        QStringLiteral("LC_TELEPHONE"),
        QStringLiteral("LC_MEASUREMENT"), QStringLiteral("LC_IDENTIFICATION"),
    };
    // LC_ALL outranks every category: its value goes to each of the others instead.
    const QString all = environment.take(QStringLiteral("LC_ALL"));
    if (!all.isEmpty())
        for (const QString& category : categories)
            environment.insert(category, all);
    environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C"));
    // gettext consults LANGUAGE ahead of the message locale.
    environment.remove(QStringLiteral("LANGUAGE"));
}

// What a streamed run keeps of its standard output, for a failure's message: the last bytes.
constexpr qsizetype streamedTailBytes = 64 * 1024;

// The end of the output, cut where a character begins (a tail may start inside one).
QByteArray tailOf(QByteArray data) {
    if (data.size() <= streamedTailBytes)
        return data;
    qsizetype start = data.size() - streamedTailBytes;
    while (start < data.size() && (uchar(data[start]) & 0xC0) == 0x80)
        ++start;
    return data.mid(start);
}

// Hands each piece of the output to `consume` as it is read and keeps only the tail: the
// consumer holds what it needs, so the output is never held twice.
QByteArray readStreamed(int fd, const OutputConsumer& consume) {
    QByteArray tail;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            consume(QByteArrayView(buffer, count));
            // Cut back only once twice the tail has gathered, so little is copied.
            if (tail.size() + count > 2 * streamedTailBytes)
                tail = tailOf(std::move(tail));
            tail.append(buffer, count);
        } else if (count == 0 || errno != EINTR) {
            return tailOf(std::move(tail));
        }
    }
}

// Reads up to `limit` bytes (all of it without a limit); sets *truncated when more was there.
QByteArray readOutput(int fd, std::optional<qsizetype> limit, bool* truncated) {
    if (!limit)
        return ChildProcess::readToEnd(fd);
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            data.append(buffer, count);
            if (data.size() > *limit) {
                data.truncate(*limit);
                *truncated = true;
                return data;
            }
        } else if (count == 0 || errno != EINTR) {
            return data;
        }
    }
}

} // namespace

Environment processEnvironment(const Environment& overrides, const QStringList& removed) {
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    Environment environment;
    for (const QString& name : system.keys()) {
        if (name.startsWith(QLatin1String("DYLD_")) || name.startsWith(QLatin1String("__XPC_DYLD_")))
            continue;
        if (removed.contains(name))
            continue;
        environment.insert(name, system.value(name));
    }

    // An empty or relative entry of the search path is looked up from the child's current folder,
    // which for git is the work tree: only absolute folders stay. An empty PATH means none at all.
    QStringList entries =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    entries.removeIf([](const QString& entry) { return !entry.startsWith(QLatin1Char('/')); });
    const QString searchPath = entries.isEmpty() ? kDefaultSearchPath : entries.join(QLatin1Char(':'));
    environment.insert(QStringLiteral("PATH"), kLeadingFolders + QLatin1Char(':') + searchPath);
    useUntranslatedMessages(environment);

    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

ProcessOutput runProcessToEnd(const QString& executable, const QStringList& arguments,
                              const std::optional<QString>& workingDirectory,
                              const std::optional<QByteArray>& input, const Environment& overrides,
                              const QStringList& removedVariables, CancellationToken* cancellation,
                              std::optional<qsizetype> outputLimit, const OutputConsumer& consume) {
    if (cancellation && cancellation->isCancelled())
        throw GitError(cancelledRunMessage());
    ChildProcess child;
    ChildProcess::Options options;
    options.executable = executable;
    options.arguments = arguments;
    options.workingDirectory = workingDirectory;
    options.environment = processEnvironment(overrides, removedVariables);
    options.input = input ? ChildProcess::Input::Pipe : ChildProcess::Input::NullDevice;
    if (const std::optional<QString> failure = child.start(options))
        throw GitError(QStringLiteral("Unable to launch ") + QFileInfo(executable).fileName() +
                       QStringLiteral(": ") + *failure);

    ProcessOutput result;
    {
        // Ending the group closes the pipes, so the reads below return early.
        std::optional<CancelAction> onCancel;
        if (cancellation)
            onCancel.emplace(*cancellation, [&child] { child.terminateGroup(); });
        // Each stream is served on its own thread so a child that fills one pipe while the
        // program waits on another cannot deadlock.
        std::optional<JoiningThread> writer;
        if (input) {
            writer.emplace([&child, &input] {
                // A child that exits without reading its input is judged by its exit status alone.
                ChildProcess::writeAll(child.input().get(), *input);
                child.input().reset();
            });
        }
        JoiningThread errorReader(
            [&child, &result] { result.standardError = ChildProcess::readToEnd(child.error().get()); });
        result.standardOutput = consume ? readStreamed(child.output().get(), consume)
                                        : readOutput(child.output().get(), outputLimit, &result.truncated);
        if (result.truncated) {
            // The rest is not wanted: end the child rather than let it write on.
            child.terminateGroup();
            child.output().reset();
        }
        errorReader.join();
        if (writer)
            writer->join();
        result.exit = child.waitForExit();
    }
    if (cancellation && cancellation->isCancelled())
        throw GitError(cancelledRunMessage());
    return result;
}

QByteArray runProcess(const QString& executable, const QStringList& arguments,
                      const std::optional<QString>& workingDirectory, const std::optional<QByteArray>& input,
                      const Environment& overrides, const QSet<int>& acceptedExitCodes,
                      const QStringList& removedVariables, CancellationToken* cancellation) {
    ProcessOutput result = runProcessToEnd(executable, arguments, workingDirectory, input, overrides,
                                           removedVariables, cancellation);
    if (isAccepted(result.exit, acceptedExitCodes))
        return std::move(result.standardOutput);
    throwFailure(executable, arguments, result);
}

void runProcessStreaming(const QString& executable, const QStringList& arguments,
                         const std::optional<QString>& workingDirectory,
                         const std::optional<QByteArray>& input, const Environment& overrides,
                         const QSet<int>& acceptedExitCodes, const QStringList& removedVariables,
                         CancellationToken* cancellation, const OutputConsumer& consume) {
    const ProcessOutput result = runProcessToEnd(executable, arguments, workingDirectory, input, overrides,
                                                 removedVariables, cancellation, std::nullopt, consume);
    if (!isAccepted(result.exit, acceptedExitCodes))
        throwFailure(executable, arguments, result);
}

BoundedOutput runProcessBounded(const QString& executable, const QStringList& arguments,
                                const std::optional<QString>& workingDirectory,
                                const std::optional<QByteArray>& input, const Environment& overrides,
                                const QSet<int>& acceptedExitCodes, qsizetype outputLimit,
                                const QStringList& removedVariables, CancellationToken* cancellation) {
    ProcessOutput result = runProcessToEnd(executable, arguments, workingDirectory, input, overrides,
                                           removedVariables, cancellation, outputLimit);
    // A child ended at the bound was ended by us: its exit status says nothing.
    if (result.truncated || isAccepted(result.exit, acceptedExitCodes))
        return BoundedOutput{std::move(result.standardOutput), result.truncated};
    throwFailure(executable, arguments, result);
}

const QString& cancelledRunMessage() {
    static const QString message = QStringLiteral("The run was cancelled.");
    return message;
}

namespace {
// Never destroyed: a child that hangs at quit must not keep the program from ending.
QThreadPool* neverDestroyedPool() {
    auto* created = new QThreadPool;
    created->setMaxThreadCount(64);
    return created;
}
} // namespace

QThreadPool* blockingPool() {
    static QThreadPool* const pool = neverDestroyedPool();
    return pool;
}

QThreadPool* gitHubPool() {
    static QThreadPool* const pool = neverDestroyedPool();
    return pool;
}
