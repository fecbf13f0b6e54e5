#pragma once

#include "git/ProcessRunner.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// A long-lived child whose output is seen while it runs: standard output and standard error go
// to one pipe, standard input is a pipe that stays open for send(). It runs in the home folder.
// Run it once. QCoro tasks cannot be cancelled, so a caller whose flow is cancelled calls
// terminate(); the run then ends normally with the signal's status and the output so far.
class StreamingProcess {
public:
    struct Result {
        int status = 0; // the exit code, or the signal number for a child ended by a signal
        bool signalled = false;
        QString output; // the whole output, also what arrived after the last handler call
    };
    // Called on a background thread with the whole output so far, each time it grows. It must
    // never wait for the thread that destroys the instance (the destructor waits for it).
    using OutputHandler = std::function<void(const QString& outputSoFar)>;

    // The environment is processEnvironment(overrides, removedVariables).
    StreamingProcess(QString executable, QStringList arguments, Environment overrides,
                     QStringList removedVariables = {});
    // Stops the handler calls, waiting for one in progress; a running child is left running.
    ~StreamingProcess();
    StreamingProcess(const StreamingProcess&) = delete;
    StreamingProcess& operator=(const StreamingProcess&) = delete;

    // Launches the child and resumes on the calling thread once it has ended. Throws GitError
    // with the system's description of the failure when it cannot be launched; the handler is
    // then never called. Never throws for an exit status.
    QCoro::Task<Result> run(OutputHandler onOutput);
    // Writes the text as UTF-8 to the child's standard input without ever blocking; failures
    // (no child, a child that stopped reading) are ignored.
    void send(const QString& text);
    bool isRunning() const;
    // Asks a running child to end (SIGTERM); does nothing once it has ended.
    void terminate();
    QString output() const;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
