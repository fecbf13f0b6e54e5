#pragma once

#include "platform/ChildProcess.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QThreadPool;
class CancellationToken;

using Environment = QMap<QString, QString>;

// The complete environment of a child: the program's own environment without the
// loader variables, the fixed folders ahead of the search path's absolute folders, messages
// untranslated (the character set kept), then the overrides.
// Variables named in `removed` are dropped before the overrides apply.
Environment processEnvironment(const Environment& overrides, const QStringList& removed = {});

// Runs one child to its end (blocking the calling thread) and returns its standard output,
// or throws GitError with the user-facing message. Never call it on the main thread.
// A cancelled token ends the child's process group and makes the call throw GitError with
// cancelledRunMessage() as soon as the child is gone; a token cancelled beforehand starts nothing.
QByteArray runProcess(const QString& executable, const QStringList& arguments,
                      const std::optional<QString>& workingDirectory, const std::optional<QByteArray>& input,
                      const Environment& overrides, const QSet<int>& acceptedExitCodes,
                      const QStringList& removedVariables = {}, CancellationToken* cancellation = nullptr);

// Called on the reading thread with each piece of standard output as it arrives.
using OutputConsumer = std::function<void(QByteArrayView)>;

// As runProcess, but hands standard output to `consume` piece by piece while the child runs,
// so the caller can work on it before the child has finished, and holds no copy of it. A failure's
// message is standard error, else the end of standard output.
void runProcessStreaming(const QString& executable, const QStringList& arguments,
                         const std::optional<QString>& workingDirectory,
                         const std::optional<QByteArray>& input, const Environment& overrides,
                         const QSet<int>& acceptedExitCodes, const QStringList& removedVariables,
                         CancellationToken* cancellation, const OutputConsumer& consume);

// The message of a run (or a load) that was cancelled; never meant for the user.
const QString& cancelledRunMessage();

// What a child printed and how it ended, whatever its exit status.
struct ProcessOutput {
    ChildExit exit;
    QByteArray standardOutput; // with a consumer, only its last 64 KiB
    QByteArray standardError;
    bool truncated = false; // standard output reached the bound and the child was ended
};

// Runs one child to its end like runProcess, but leaves judging its exit to the caller. Throws
// GitError only when the child cannot be launched (or the run is cancelled). With `consume`,
// standard output goes there piece by piece, no output limit applies, and only its end is kept.
ProcessOutput runProcessToEnd(const QString& executable, const QStringList& arguments,
                              const std::optional<QString>& workingDirectory,
                              const std::optional<QByteArray>& input, const Environment& overrides,
                              const QStringList& removedVariables = {},
                              CancellationToken* cancellation = nullptr,
                              std::optional<qsizetype> outputLimit = std::nullopt,
                              const OutputConsumer& consume = {});

// Standard output read up to a byte bound.
struct BoundedOutput {
    QByteArray data;
    bool truncated = false; // the child had more to say and was ended
};

// As runProcess, but reads at most `outputLimit` bytes of standard output. A child that writes
// more is ended as soon as the bound is reached; its exit status then no longer counts, and the
// first `outputLimit` bytes come back marked as truncated.
BoundedOutput runProcessBounded(const QString& executable, const QStringList& arguments,
                                const std::optional<QString>& workingDirectory,
                                const std::optional<QByteArray>& input, const Environment& overrides,
                                const QSet<int>& acceptedExitCodes, qsizetype outputLimit,
                                const QStringList& removedVariables = {},
                                CancellationToken* cancellation = nullptr);

// The pool that blocking child runs use: large, so a hung child cannot starve other loads.
QThreadPool* blockingPool();
// The pool of gh's runs, apart from blockingPool(): gh waits on the network without bound, and
// no number of runs hung on a stalled connection may keep a git load from starting.
QThreadPool* gitHubPool();
