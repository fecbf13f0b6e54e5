#include "git/StreamingProcess.h"

#include "git/GitError.h"
#include "support/Await.h"
#include "support/GTestQt.h"

#include <QDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// Collects the handler's calls, which arrive on a background thread.
class Calls {
public:
    StreamingProcess::OutputHandler handler() {
        return [this](const QString& text) {
            std::lock_guard lock(m_mutex);
            m_texts.append(text);
        };
    }
    QStringList texts() const {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }
    bool waitForCount(int count) const {
        return waitUntil([&] { return texts().size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_texts;
};

StreamingProcess shell(const QString& script) {
    return StreamingProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, {});
}

} // namespace

TEST(StreamingProcess, ReportsTheWholeOutputEachTimeItGrows) {
    // The second piece goes to standard error: both streams are one.
    StreamingProcess process = shell(QStringLiteral("printf one; read a; printf two >&2; read b; exit 1"));
    Calls calls;
    QCoro::Task<StreamingProcess::Result> task = process.run(calls.handler());

    ASSERT_TRUE(calls.waitForCount(1));
    EXPECT_TRUE(process.isRunning());
    process.send(QStringLiteral("\n"));
    ASSERT_TRUE(calls.waitForCount(2));
    process.send(QStringLiteral("\n"));
    const StreamingProcess::Result result = await(std::move(task));

    EXPECT_EQ(calls.texts(), (QStringList{QStringLiteral("one"), QStringLiteral("onetwo")}));
    // A failing exit status is returned, not thrown.
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.signalled);
    EXPECT_EQ(result.output, QStringLiteral("onetwo"));
    EXPECT_FALSE(process.isRunning());
}

TEST(StreamingProcess, KeepsACharacterSplitAcrossReadsWhole) {
    // "€" is E2 82 AC; the child stops between its bytes until it is answered.
    StreamingProcess process =
        shell(QStringLiteral("printf 'a\\342\\202'; read x; printf '\\254b'; read y; printf '\\342'"));
    Calls calls;
    QCoro::Task<StreamingProcess::Result> task = process.run(calls.handler());
    ASSERT_TRUE(calls.waitForCount(1));
    process.send(QStringLiteral("\n"));
    ASSERT_TRUE(calls.waitForCount(2));
    process.send(QStringLiteral("\n"));
    const StreamingProcess::Result result = await(std::move(task));

    EXPECT_EQ(calls.texts(), (QStringList{QStringLiteral("a"), QStringLiteral("a\u20ACb")}));
    // An unfinished sequence at the very end still shows as a replacement character.
    EXPECT_EQ(result.output, QStringLiteral("a\u20ACb\uFFFD"));
}

TEST(StreamingProcess, TerminateEndsAChildWaitingForInput) {
    StreamingProcess process = shell(QStringLiteral("printf ready; read x; printf never"));
    Calls calls;
    QCoro::Task<StreamingProcess::Result> task = process.run(calls.handler());
    ASSERT_TRUE(calls.waitForCount(1));
    process.terminate();
    const StreamingProcess::Result result = await(std::move(task));

    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(result.status, SIGTERM);
    EXPECT_EQ(result.output, QStringLiteral("ready"));
    EXPECT_FALSE(process.isRunning());
    process.terminate(); // harmless once the child has ended
    process.send(QStringLiteral("late\n"));
}

TEST(StreamingProcess, LaunchFailureThrowsTheSystemsDescription) {
    StreamingProcess process(QStringLiteral("/nonexistent/gh"), {}, {});
    Calls calls;
    try {
        await(process.run(calls.handler()));
        ADD_FAILURE() << "expected a GitError";
    } catch (const GitError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No such file or directory"));
    }
    EXPECT_TRUE(calls.texts().isEmpty());
    EXPECT_FALSE(process.isRunning());
}

TEST(StreamingProcess, RunsInTheHomeFolderAndReturnsWhileAGrandchildHoldsTheOutput) {
    // The background sleep keeps the output pipe open after the child itself has ended, as a
    // browser started by the sign-in does.
    StreamingProcess process = shell(QStringLiteral("pwd; sleep 60 & echo $!; exit 3"));
    Calls calls;
    QCoro::Task<StreamingProcess::Result> task = process.run(calls.handler());
    const bool returned = waitUntil([&] { return task.isReady(); }, 20000);

    const QStringList lines = process.output().split(QLatin1Char('\n'));
    const pid_t grandchild = pid_t(lines.value(1).toInt());
    if (grandchild > 0)
        ::kill(grandchild, SIGTERM);
    ASSERT_TRUE(returned);
    const StreamingProcess::Result result = await(std::move(task));
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.output.split(QLatin1Char('\n')).value(0), QDir(QDir::homePath()).canonicalPath());
    EXPECT_GT(grandchild, 0);
}

TEST(StreamingProcess, DestructionWaitsForAHandlerCallInProgress) {
    // The handler's captures may be freed as soon as the instance is gone, so a call that was
    // under way when destruction began must have ended by the time the destructor returns.
    auto process = std::make_unique<StreamingProcess>(
        QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), QStringLiteral("printf ready; read x")},
        Environment{});
    std::atomic<bool> entered{false}, inCall{false}, destroyed{false};
    QCoro::Task<StreamingProcess::Result> task = process->run([&](const QString&) {
        inCall = true;
        entered = true;
        // Long enough for a destructor that does not wait to return first; bounded either way.
        QDeadlineTimer deadline(1000);
        while (!destroyed && !deadline.hasExpired())
            QThread::msleep(5);
        inCall = false;
    });
    ASSERT_TRUE(waitUntil([&] { return entered.load(); }));
    process->terminate();
    process.reset();
    EXPECT_FALSE(inCall);
    destroyed = true;
    const StreamingProcess::Result result = await(std::move(task));
    EXPECT_EQ(result.output, QStringLiteral("ready"));
}
