#include "platform/ChildProcess.h"

#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/TestEnvironment.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QMap<QString, QString> currentEnvironment() {
    QMap<QString, QString> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& name : system.keys())
        environment.insert(name, system.value(name));
    return environment;
}

// Runs the child to its end and returns its standard output.
QString outputOf(const QString& executable, const QStringList& arguments, ChildExit* exit = nullptr) {
    ChildProcess child;
    ChildProcess::Options options;
    options.executable = executable;
    options.arguments = arguments;
    options.environment = currentEnvironment();
    options.errorOutput = ChildProcess::ErrorOutput::MergedWithOutput;
    if (const auto failure = child.start(options)) {
        ADD_FAILURE() << failure->toStdString();
        return {};
    }
    const QByteArray output = ChildProcess::readToEnd(child.output().get());
    const ChildExit ended = child.waitForExit();
    if (exit)
        *exit = ended;
    return QString::fromUtf8(output);
}

QString statusField(const QString& status, const QString& name) {
    for (const QString& line : status.split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QLatin1Char(':')))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

// Starts a shell that traps SIGTERM, like a gh that does (the ignored signal also reaches the sleep
// it starts). It loops only while the folder exists, so it cannot outlive the test. True once the
// trap is set.
bool startStubbornChild(ChildProcess& child, const QTemporaryDir& folder) {
    ChildProcess::Options options;
    options.executable = QStringLiteral("/bin/sh");
    options.arguments = {
        QStringLiteral("-c"),
        QStringLiteral("trap '' TERM; echo started; while [ -d \"$0\" ]; do sleep 0.05; done"),
        folder.path()};
    options.environment = currentEnvironment();
    if (child.start(options))
        return false;
    char line[8] = {};
    return ::read(child.output().get(), line, sizeof line) > 0;
}

} // namespace

TEST(ChildProcess, ChildStartsWithDefaultSignalsInASessionOfItsOwn) {
    // The program ignores SIGPIPE (from its first spawn on) and this thread blocks SIGUSR1;
    // neither may reach the child, which would otherwise never die of a broken pipe.
    outputOf(QStringLiteral("/bin/true"), {});
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    const QString status = outputOf(QStringLiteral("/bin/cat"), {QStringLiteral("/proc/self/status")});
    const QString stat = outputOf(QStringLiteral("/bin/cat"), {QStringLiteral("/proc/self/stat")});
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    // Signals 1 to 31 only: glibc itself sets up its internal signals (32 and up) in a child.
    const auto standardSignals = [&](const QString& field) {
        return statusField(status, field).toULongLong(nullptr, 16) & 0x7FFFFFFFull;
    };
    EXPECT_EQ(standardSignals(QStringLiteral("SigIgn")), 0u);
    EXPECT_EQ(standardSignals(QStringLiteral("SigBlk")), 0u);
    // pid (comm) state ppid pgrp session: a session leader's session id is its pid.
    const QStringList fields = stat.split(QLatin1Char(' '));
    ASSERT_GE(fields.size(), 6);
    EXPECT_EQ(fields[5], fields[0]);
    EXPECT_EQ(fields[4], fields[0]);
}

TEST(ChildProcess, ReportsExitCodesAndSignalsApart) {
    ChildExit exit;
    outputOf(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 15")}, &exit);
    EXPECT_EQ(exit, (ChildExit{15, false}));
    outputOf(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -TERM $$")}, &exit);
    EXPECT_EQ(exit, (ChildExit{15, true}));
}

TEST(ChildProcess, ArgumentsReachTheChildVerbatim) {
    // No shell in between: quotes, spaces, globs and variables stay as they are.
    const QStringList arguments{QStringLiteral("a b"),   QStringLiteral("'q'"),    QStringLiteral("*"),
                                QStringLiteral("$HOME"), QStringLiteral("\u00FC"), QString()};
    EXPECT_EQ(outputOf(QStringLiteral("/usr/bin/printf"), QStringList{QStringLiteral("[%s]")} + arguments),
              QStringLiteral("[a b]['q'][*][$HOME][\u00FC][]"));
}

TEST(ChildProcess, AChildThatIgnoresTerminationIsKilledAfterTheGraceAndReaped) {
    QTemporaryDir folder(TestEnvironment::scratchRoot() + QStringLiteral("/stubborn-XXXXXX"));
    ChildProcess child;
    ASSERT_TRUE(startStubbornChild(child, folder));
    const pid_t pid = child.pid();

    // The reader of a run: output to its end, then the exit.
    std::atomic<bool> reaped = false;
    ChildExit exit;
    std::thread reader([&] {
        ChildProcess::readToEnd(child.output().get());
        exit = child.waitForExit();
        reaped = true;
    });
    child.terminateGroup();
    // Returned without waiting out the grace: the child has ignored the signal and still runs.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(info.si_pid, 0) << "terminateGroup waited for the child";

    const bool ended = waitUntil([&] { return reaped.load(); }, 10000);
    if (!ended) {
        folder.remove(); // lets the child end by itself
        reader.join();
        FAIL() << "the child outlived its termination";
    }
    reader.join();
    EXPECT_EQ(exit, (ChildExit{SIGKILL, true}));
    errno = 0;
    EXPECT_EQ(::kill(pid, 0), -1) << "no zombie is left";
    EXPECT_EQ(errno, ESRCH);
}

TEST(ChildProcess, AwaitingTerminationsLastsUntilAStubbornChildIsKilled) {
    QTemporaryDir folder(TestEnvironment::scratchRoot() + QStringLiteral("/stubborn-XXXXXX"));
    ChildProcess child;
    ASSERT_TRUE(startStubbornChild(child, folder));

    child.terminate();
    // What the program does last: nobody reads or reaps any more, it only waits for the kills.
    ChildProcess::awaitTerminations();
    // Left to itself from here on, the child would end with 0.
    folder.remove();
    EXPECT_EQ(child.waitForExit(), (ChildExit{SIGKILL, true})) << "the kill was not sent yet";
}
