/*
 * Drives a FileEventStream against real temporary folders and judges it by the batches it hands to
 * its handler. The fixture fills a folder before the stream starts; a Recorder stores the batches
 * arriving on the stream's thread under a mutex, and the test thread polls copies of them.
 * Expected paths are polled for until they show up. Absence is judged either after a fixed wait or
 * by writing a marker file last and looking at what came before it. Tests that need other settings
 * or a handler of their own build the stream themselves instead of calling startStream.
 */
#include "platform/FileEventStream.h"

#include "support/Await.h"
#include "support/GTestQt.h"
#include "support/TempRepo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Batch = FileEventStream::Batch;

// Collects the batches a stream hands over on its own thread.
class Recorder {
public:
    // The lambda holds a bare pointer to this Recorder, so the Recorder must outlive any stream
    // that uses it. The fixture's recorder does: streams are locals of a test body and are gone
    // before the fixture is destroyed.
    FileEventStream::Handler handler() {
        return [this](const Batch& batch) {
            std::lock_guard lock(m_mutex);
            m_batches.push_back(batch);
        };
    }
    // Hands out a copy made under the lock, so a caller can loop over it while the stream's thread
    // goes on appending.
    std::vector<Batch> batches() const {
        std::lock_guard lock(m_mutex);
        return m_batches;
    }
    size_t count() const { return batches().size(); }
    // Joins the paths of all batches in order of arrival. A path reported in two batches appears
    // twice, so this suits contains() checks but not counting.
    QStringList allPaths() const {
        QStringList paths;
        for (const Batch& batch : batches())
            paths += batch.paths;
        return paths;
    }
    // Compares whole paths, and batches are never cleared: a path already reported earlier in the
    // test satisfies the wait at once. Use a new file name to wait for a new event.
    bool waitForPath(const QString& path) const {
        return waitUntil([&] { return allPaths().contains(path); });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Batch> m_batches;
};

// Appends, so a call on an existing file changes it and a call on a missing one creates it. The
// file is closed on return. A failed open ends only this function, because ASSERT_TRUE returns
// from the function it stands in; the calling test is marked failed but runs on.
void writeFile(const QString& path, const QByteArray& contents = "x\n") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write(contents);
}

class FileEventStreamTest : public ::testing::Test {
protected:
    // Everything made here exists before a stream starts, so edits of existing.txt and old.c test
    // the watches set up at the start, not the handling of new folders.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        writeFile(root + "/existing.txt");
        ASSERT_TRUE(QDir(root).mkpath("src/deep"));
        writeFile(root + "/src/deep/old.c");
    }
    // An empty list stands for the fixture's own root. It returns only once the stream is ready,
    // so a write made right afterwards cannot come before the watches. The checks are EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<FileEventStream> startStream(QStringList roots = {}) {
        auto stream = std::make_unique<FileEventStream>(roots.isEmpty() ? QStringList{root} : roots, 0.2,
                                                        recorder.handler());
        EXPECT_TRUE(stream->start());
        EXPECT_TRUE(stream->waitUntilReady());
        EXPECT_TRUE(stream->isRunning());
        return stream;
    }

    QTemporaryDir dir;
    QString root;
    Recorder recorder;
};
} // namespace

TEST_F(FileEventStreamTest, AnEditGivesOneBatchWithItsAbsolutePath) {
    auto stream = startStream();
    writeFile(root + "/src/deep/old.c", "more\n"); // open, write, close: several events, one path

    ASSERT_TRUE(recorder.waitForPath(root + "/src/deep/old.c"));
    // The path has arrived, but a second batch for the same edit could still follow. Without this
    // pause the count of one would be checked too early to mean anything.
    spinFor(500);
    auto batches = recorder.batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].paths, QStringList{root + "/src/deep/old.c"});
    EXPECT_FALSE(batches[0].mustRescan);
    EXPECT_FALSE(batches[0].eventsDropped);
    EXPECT_FALSE(batches[0].rootChanged);
}

TEST_F(FileEventStreamTest, FoldersCreatedLaterAreWatchedAndTheirContentsSeen) {
    auto stream = startStream();
    // Both folders and the file appear in quick succession, so the file may be there before the
    // stream has a watch on a or b. It must be found all the same, which takes a look into new
    // folders and not just waiting for events from them.
    ASSERT_TRUE(QDir(root).mkpath("a/b"));
    writeFile(root + "/a/b/c");
    ASSERT_TRUE(recorder.waitForPath(root + "/a/b/c"));
    EXPECT_TRUE(recorder.allPaths().contains(root + "/a"));

    // The new folders carry watches of their own.
    writeFile(root + "/a/b/later");
    ASSERT_TRUE(recorder.waitForPath(root + "/a/b/later"));
}

TEST_F(FileEventStreamTest, AMovedFolderReportsUnderItsNewNameAndNothingOnceOutside) {
    QTemporaryDir outside;
    auto stream = startStream();
    ASSERT_TRUE(QDir(root).rename("src", "lib"));
    ASSERT_TRUE(recorder.waitForPath(root + "/lib"));
    // A rename inside the tree reports both names: the old one as gone and the new one as there.
    EXPECT_TRUE(recorder.allPaths().contains(root + "/src"));

    // The folder deep was first watched as src/deep and has not itself been renamed. Its events
    // must still carry the new parent's name, so the stream has to update the paths of the whole
    // subtree.
    writeFile(root + "/lib/deep/new.c");
    ASSERT_TRUE(recorder.waitForPath(root + "/lib/deep/new.c"));
    EXPECT_FALSE(recorder.allPaths().contains(root + "/src/deep/new.c"));

    // Moved out of the tree, the folder is no longer ours. Events arrive in order, so once the
    // marker is seen the write outside has been handled.
    ASSERT_TRUE(QFile::rename(root + "/lib/deep", outside.path() + "/deep"));
    writeFile(outside.path() + "/deep/outside.c");
    writeFile(root + "/marker");
    ASSERT_TRUE(recorder.waitForPath(root + "/marker"));
    // Only the end of the path is compared, since a watch left behind would report the file under
    // one of the folder's former names and not under its real place outside.
    for (const QString& path : recorder.allPaths())
        EXPECT_FALSE(path.endsWith("/outside.c")) << path.toStdString();
}

TEST_F(FileEventStreamTest, ABurstIsCoalescedIntoFewBatchesWithoutDuplicates) {
    auto stream = startStream();
    QStringList expected;
    for (int i = 0; i < 200; ++i) {
        const QString path = root + QStringLiteral("/src/file%1.txt").arg(i);
        writeFile(path);
        writeFile(path); // a second change of the same file is not a second path
        expected << path;
    }
    ASSERT_TRUE(recorder.waitForPath(expected.last()));
    // The last file can arrive in a first batch while more is being collected; the pause lets a
    // second batch come in before they are counted.
    spinFor(500);
    auto batches = recorder.batches();
    EXPECT_GE(batches.size(), 1u);
    // 400 writes may straddle the end of one collecting period, so two batches are accepted.
    // Duplicates are ruled out within a batch only; the same path may stand in both.
    EXPECT_LE(batches.size(), 2u);
    for (const Batch& batch : batches)
        EXPECT_EQ(batch.paths.size(), QSet<QString>(batch.paths.begin(), batch.paths.end()).size());
    for (const QString& path : expected)
        EXPECT_TRUE(recorder.allPaths().contains(path)) << path.toStdString();
}

TEST_F(FileEventStreamTest, ReadingFilesAndListingFoldersGivesNothing) {
    auto stream = startStream();
    QFile file(root + "/src/deep/old.c");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "x\n");
    file.close();
    // Listing opens and reads the folder itself, which must stay as silent as reading a file.
    EXPECT_FALSE(QDir(root + "/src").entryList().isEmpty());
    spinFor(600);
    EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(FileEventStreamTest, GitReadsInAWatchedRepositoryGiveNothing) {
    TempRepo repo;
    repo.commitFile("README", "one\n", "First");
    repo.commitFile("src/main.c", "int main;\n", "Second");
    // The stream starts after the commits, so their writes are not seen. Any batch from here on
    // comes from the commands below, and the failure message lists the paths they touched.
    auto stream = startStream({repo.path()});
    repo.git({"log", "--format=%H%x1f%s", "--max-count=5000"});
    repo.git({"for-each-ref", "--format=%(refname)"});
    repo.git({"rev-parse", "--absolute-git-dir", "--git-common-dir"});
    repo.git({"show", "--numstat", "HEAD"});
    repo.git({"ls-tree", "-r", "-z", "HEAD"});
    repo.git({"stash", "list"});
    spinFor(600);
    EXPECT_EQ(recorder.count(), 0u) << recorder.allPaths().join(", ").toStdString();
}

TEST_F(FileEventStreamTest, DeletingOrMovingARootIsReported) {
    QTemporaryDir other;
    const QString moved = other.path() + "/moved";
    ASSERT_TRUE(QDir(other.path()).mkdir("watched"));
    auto stream = startStream({root, other.path() + "/watched"});

    // Removing the root also deletes the files in it, which may be reported in batches of their
    // own. The wait therefore looks for a single batch that has rootChanged set and names the
    // root.
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_TRUE(waitUntil([&] {
        for (const Batch& batch : recorder.batches())
            if (batch.rootChanged && batch.paths.contains(root))
                return true;
        return false;
    }));

    // A renamed root is reported under the path it was watched by, not under its new name.
    ASSERT_TRUE(QDir(other.path()).rename("watched", "moved"));
    ASSERT_TRUE(waitUntil([&] {
        for (const Batch& batch : recorder.batches())
            if (batch.rootChanged && batch.paths.contains(other.path() + "/watched"))
                return true;
        return false;
    }));
}

TEST_F(FileEventStreamTest, NothingArrivesAfterStop) {
    auto stream = startStream();
    writeFile(root + "/existing.txt"); // a batch still being collected is dropped by stop
    stream->stop();
    EXPECT_FALSE(stream->isRunning());
    // The count is taken after stop and used as the baseline instead of zero, because the first
    // write's batch may have gone out just before the stop.
    const size_t atStop = recorder.count();
    writeFile(root + "/existing.txt");
    writeFile(root + "/src/after-stop");
    spinFor(600);
    EXPECT_EQ(recorder.count(), atStop);

    // A stopped stream can be started again.
    ASSERT_TRUE(stream->start());
    ASSERT_TRUE(stream->waitUntilReady());
    writeFile(root + "/src/restarted");
    ASSERT_TRUE(recorder.waitForPath(root + "/src/restarted"));
}

TEST_F(FileEventStreamTest, AStopFromInsideTheHandlerDoesNotDeadlock) {
    // Declared before it is filled because the handler refers to it. The handler runs only after
    // start, when the pointer is set.
    std::unique_ptr<FileEventStream> stream;
    std::atomic<int> calls = 0;
    stream = std::make_unique<FileEventStream>(QStringList{root}, 0.05, [&](const Batch&) {
        ++calls;
        // This runs on the stream's own thread, so stop must not wait for that thread to end: it
        // would be waiting for itself.
        stream->stop();
    });
    ASSERT_TRUE(stream->start());
    ASSERT_TRUE(stream->waitUntilReady());
    writeFile(root + "/existing.txt");
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    // The counter goes up before stop is called, so seeing it does not mean the stop has happened.
    // The pause gives the handler time to finish before the next write.
    spinFor(100);
    writeFile(root + "/existing.txt");
    spinFor(300);
    EXPECT_EQ(calls, 1);
}

TEST_F(FileEventStreamTest, AnOverflowingQueueIsReportedAsDroppedEvents) {
    // Hold the stream in its handler so the kernel queue fills behind it.
    std::mutex gate;
    // Locked before the stream exists, so the first batch is certain to find the gate closed.
    std::unique_lock hold(gate);
    std::atomic<int> calls = 0;
    std::vector<Batch> batches;
    std::mutex batchesMutex;
    FileEventStream stream(QStringList{root}, 0.05, [&](const Batch& batch) {
        // Only the first call sees 0 and waits at the gate. The counter is raised before the wait,
        // which is how the test learns that the handler has been entered.
        if (calls++ == 0)
            std::lock_guard wait(gate);
        std::lock_guard lock(batchesMutex);
        batches.push_back(batch);
    });
    ASSERT_TRUE(stream.start());
    ASSERT_TRUE(stream.waitUntilReady());
    writeFile(root + "/existing.txt");
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));

    // Alternating files, so the kernel cannot merge neighbouring events into one.
    QFile a(root + "/a"), b(root + "/b");
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    // Each flush passes one byte to the kernel as a write of its own; left in QFile's buffer, the
    // bytes would make far fewer events. Even numbers go to a and odd ones to b, 10000 each, more
    // in total than the 16384 events an inotify queue holds by default.
    for (int i = 0; i < 20000; ++i) {
        (i % 2 ? b : a).write("x");
        (i % 2 ? b : a).flush();
    }
    hold.unlock();
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard lock(batchesMutex);
        for (const Batch& batch : batches)
            if (batch.eventsDropped)
                return true;
        return false;
    }));
    stream.stop();
}

TEST_F(FileEventStreamTest, AFolderThatCannotBeWatchedAsksForARescan) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    ASSERT_TRUE(QDir(root).mkdir("locked"));
    // Taken away before the start, so the stream meets the unreadable folder while it sets up its
    // watches. It must still become ready and ask for a rescan instead of failing.
    ASSERT_TRUE(QFile::setPermissions(root + "/locked", QFileDevice::Permissions()));
    auto stream = startStream();
    EXPECT_TRUE(waitUntil([&] {
        for (const Batch& batch : recorder.batches())
            if (batch.mustRescan)
                return true;
        return false;
    }));
    stream->stop();
    QFile::setPermissions(root + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(FileEventStreamTest, SetsUpItsWatchesOnItsOwnThread) {
    std::atomic<bool> ready = false;
    std::thread::id readyOn;
    FileEventStream stream(QStringList{root}, 0.05, recorder.handler());
    stream.setReadyHandler([&] {
        // A plain variable is enough here: it is written before the atomic flag and read after the
        // flag has been seen. The flag is checked without waiting, so the handler must have run
        // before waitUntilReady returns.
        readyOn = std::this_thread::get_id();
        ready = true;
    });
    ASSERT_TRUE(stream.start());
    ASSERT_TRUE(stream.waitUntilReady());
    EXPECT_TRUE(ready);
    EXPECT_NE(readyOn, std::this_thread::get_id());
    writeFile(root + "/src/deep/old.c");
    EXPECT_TRUE(recorder.waitForPath(root + "/src/deep/old.c"));
}

TEST_F(FileEventStreamTest, ExcludedFoldersAreNotWatchedAndFollowNewExclusions) {
    ASSERT_TRUE(QDir(root).mkpath("node_modules/pkg/lib"));
    ASSERT_TRUE(QDir(root).mkpath("build/out"));
    FileEventStream stream(QStringList{root}, 0.05, recorder.handler());
    stream.setExcludedFolders({root + "/node_modules"});
    ASSERT_TRUE(stream.start());
    ASSERT_TRUE(stream.waitUntilReady());
    // The slash after the folder keeps an event for the folder itself from counting; only paths
    // inside it do.
    const auto reportedBelow = [&](const QString& folder) {
        const QStringList paths = recorder.allPaths();
        return std::any_of(paths.cbegin(), paths.cend(),
                           [&](const QString& path) { return path.startsWith(root + folder + "/"); });
    };
    // Events arrive in order: once a marker written afterwards is seen, the earlier write is judged.
    const auto mark = [&](const QString& name) { writeFile(root + "/" + name); };

    writeFile(root + "/node_modules/pkg/lib/index.js");
    writeFile(root + "/build/out/app");
    mark("marker1");
    ASSERT_TRUE(recorder.waitForPath(root + "/marker1"));
    EXPECT_FALSE(reportedBelow("/node_modules"));
    EXPECT_TRUE(reportedBelow("/build"));

    // The rules change: build goes, node_modules comes back.
    stream.setExcludedFolders({root + "/build"});
    mark("marker2");
    // Waiting here keeps the next writes from racing with the change of exclusions, which was
    // requested before this marker was written.
    ASSERT_TRUE(recorder.waitForPath(root + "/marker2"));
    writeFile(root + "/build/out/app2");
    writeFile(root + "/node_modules/pkg/lib/index2.js");
    mark("marker3");
    ASSERT_TRUE(recorder.waitForPath(root + "/marker3"));
    // Checks the exact path, because build/out/app from the first round is still recorded and
    // reportedBelow would stay true.
    EXPECT_FALSE(recorder.allPaths().contains(root + "/build/out/app2"));
    EXPECT_TRUE(recorder.allPaths().contains(root + "/node_modules/pkg/lib/index2.js"));
}

TEST_F(FileEventStreamTest, AtTheWatchLimitItSaysSoOnceAndFindsChangesByRescanning) {
    ASSERT_TRUE(QDir(root).mkpath("src/deep/deeper"));
    FileEventStream::setWatchLimitForTesting(2); // the root and src: src/deep is left to rescans
    auto stream = startStream();
    // The limit is static and would reach later tests. It is put back once the stream is ready,
    // and startStream uses only EXPECT, so a failed check there does not skip this line.
    FileEventStream::setWatchLimitForTesting(-1);
    // Counts only batches with both flags. A later rescan that finds changes does not raise the
    // number, so it must still be 1 at the end.
    const auto limitBatches = [&] {
        int count = 0;
        for (const Batch& batch : recorder.batches())
            if (batch.watchLimitReached && batch.mustRescan)
                ++count;
        return count;
    };
    ASSERT_TRUE(waitUntil([&] { return limitBatches() == 1; }));

    writeFile(root + "/src/deep/old.c", "more\n");
    EXPECT_TRUE(recorder.waitForPath(root + "/src/deep/old.c"));
    writeFile(root + "/src/deep/deeper/new.c");
    EXPECT_TRUE(recorder.waitForPath(root + "/src/deep/deeper/new.c"));
    // A folder made later beyond the limit is rescanned too; the limit is reported only once.
    ASSERT_TRUE(QDir(root).mkpath("extra"));
    writeFile(root + "/extra/file");
    EXPECT_TRUE(recorder.waitForPath(root + "/extra/file"));
    EXPECT_EQ(limitBatches(), 1);
}

TEST_F(FileEventStreamTest, AMarkSeparatesEarlierChangesFromLaterOnes) {
    auto stream = startStream();
    writeFile(root + "/before");
    // Zero means no answer yet, which works because a running stream answers with an epoch above
    // zero.
    std::atomic<quint64> marked = 0;
    stream->mark([&](quint64 epoch) { marked = epoch; });
    ASSERT_TRUE(waitUntil([&] { return marked > 0; }));
    // The batch being collected went out with the mark, without waiting for its latency.
    EXPECT_TRUE(recorder.allPaths().contains(root + "/before"));
    writeFile(root + "/after");
    ASSERT_TRUE(recorder.waitForPath(root + "/after"));
    // The mark's epoch is the first of the later ones. With a mark of 5, the batch holding before
    // has at most 4 and the one holding after at least 5.
    for (const Batch& batch : recorder.batches()) {
        if (batch.paths.contains(root + "/before"))
            EXPECT_LT(batch.epoch, marked);
        if (batch.paths.contains(root + "/after"))
            EXPECT_GE(batch.epoch, marked);
    }
    // A stopped stream answers at once.
    stream->stop();
    // Starts at a value other than the expected 0, so a callback that is never called fails the
    // check. There is no wait: the callback must run inside the call to mark.
    quint64 answer = 99;
    stream->mark([&](quint64 epoch) { answer = epoch; });
    EXPECT_EQ(answer, 0u);
}

TEST_F(FileEventStreamTest, OfALimitedFolderOnlyItsFilesAndItsNamedSubfoldersAreWatched) {
    // The limited folder as a root of its own and as a folder below a root.
    for (const bool asRoot : {true, false}) {
        SCOPED_TRACE(asRoot ? "a root" : "below a root");
        const QString limited = root + (asRoot ? "/own" : "/below");
        ASSERT_TRUE(QDir(limited).mkpath("keep/deep"));
        ASSERT_TRUE(QDir(limited).mkpath("skip/deep"));
        Recorder seen;
        FileEventStream stream(QStringList{asRoot ? limited : root}, 0.05, seen.handler());
        // Set before the start, so the first watches already follow it. The key is the limited
        // folder's full path, the values are plain names of folders directly in it.
        stream.setWatchedSubfolders({{limited, {QStringLiteral("keep")}}});
        ASSERT_TRUE(stream.start());
        ASSERT_TRUE(stream.waitUntilReady());

        writeFile(limited + "/file");
        writeFile(limited + "/keep/deep/a");
        writeFile(limited + "/skip/deep/b");
        // Folders made later: an unnamed one stays unwatched, a named one's tree is watched.
        ASSERT_TRUE(QDir(limited).mkpath("later/deep"));
        writeFile(limited + "/later/deep/c");
        ASSERT_TRUE(QDir(limited).mkpath("keep/new"));
        writeFile(limited + "/keep/new/d");
        // Events arrive in order: once the marker is seen, everything before it is judged.
        writeFile(limited + "/marker");
        ASSERT_TRUE(seen.waitForPath(limited + "/marker"));
        const QStringList paths = seen.allPaths();
        // The folder later is itself expected, since it is a new entry directly in the limited
        // folder. Only what lies inside it must stay unseen.
        for (const char* expected : {"/file", "/keep/deep/a", "/keep/new/d", "/later"})
            EXPECT_TRUE(paths.contains(limited + expected)) << expected;
        for (const QString& path : paths) {
            EXPECT_FALSE(path.startsWith(limited + "/skip/")) << path.toStdString();
            EXPECT_FALSE(path.startsWith(limited + "/later/")) << path.toStdString();
        }
        stream.stop();
    }
}
