#include "GitTrace.h"
#include "ModelTestSupport.h"
#include "support/Await.h"
#include "support/GTestQt.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The `git log` children of this process that are still alive (zombies excluded).
QList<int> liveGitLogs() {
    QList<int> pids;
    const QString self = QString::number(::getpid());
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid ...
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (close < 0 || fields.size() < 2 || !line.contains("(git)") || fields[0] == "Z" ||
            QString::fromLatin1(fields[1]) != self)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains("log"))
            pids << pid;
    }
    return pids;
}

} // namespace

TEST(HistoryLoadReplacement, AReplacedLoadEndsItsGitAndOnlyOneRunsAtATime) {
    TempRepo repo;
    repo.commitFile(QStringLiteral("a.txt"), "a", QStringLiteral("first"));
    for (int i = 0; i < 5; ++i)
        repo.git({QStringLiteral("tag"), QStringLiteral("t%1").arg(i)});
    // git log reads .mailmap before it prints anything: a FIFO there holds every log until the
    // test lets it go, so the loads overlap without any timing.
    const QByteArray fifo = QFile::encodeName(repo.filePath(QStringLiteral(".mailmap")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    const auto model = makeModel(repo);
    GitTrace trace;
    QSignalSpy assignments(model.get(), &RepositoryModel::commitsChanged);
    std::vector<QCoro::Task<>> loads;
    model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/tags/t0")));
    loads.push_back(model->loadHistory());
    QList<int> first;
    ASSERT_TRUE(waitUntil([&] { return !(first = liveGitLogs()).isEmpty(); }));
    ASSERT_EQ(first.size(), 1);

    // Four quick steps: the first load's git ends, the middle ones start none, the last one runs.
    for (int i = 1; i < 5; ++i) {
        model->setSidebarSelection(SidebarSelection::ref(QStringLiteral("refs/tags/t%1").arg(i)));
        loads.push_back(model->loadHistory());
    }
    int most = 0;
    ASSERT_TRUE(waitUntil([&] {
        const QList<int> live = liveGitLogs();
        most = std::max(most, int(live.size()));
        return live.size() == 1 && live != first;
    }));
    EXPECT_EQ(most, 1);
    EXPECT_EQ(trace.count(QStringLiteral("log")), 2);

    // Let the last one read an empty mailmap.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ::unlink(fifo.constData());
    ::close(writer);
    for (QCoro::Task<>& load : loads)
        await(std::move(load));

    EXPECT_EQ(model->loadedScopeKey(), QStringLiteral("refs/tags/t4"));
    EXPECT_EQ(model->commits().size(), 1);
    EXPECT_EQ(assignments.count(), 1); // the replaced loads never assigned anything
    EXPECT_FALSE(model->isLoadingHistory());
    EXPECT_FALSE(model->historyError().has_value());
    EXPECT_TRUE(liveGitLogs().isEmpty());
}
