/*
 * Makes a repository by simulating development in memory and handing the result to git as one
 * fast-import stream. Each simulated commit gets a number, its mark, by which later commits and
 * refs name it, so no object hash is needed while the stream is built. Main and the open branches
 * are just the marks of their tips. Git runs three times, in a fixed order: init, the import, then
 * removal of the scratch ref; a failure of any of them throws and leaves the folder half made.
 */
#include "SyntheticHistory.h"

#include <QByteArray>
#include <QProcess>
#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

namespace {
void runGit(const QString& folder, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess git;
    git.start(QStringLiteral("/usr/bin/git"), QStringList{QStringLiteral("-C"), folder} + arguments);
    if (!git.waitForStarted())
        throw std::runtime_error("cannot start git");
    git.write(input);
    git.closeWriteChannel();
    git.waitForFinished(-1);
    if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        throw std::runtime_error("git " + arguments.join(' ').toStdString() +
                                 " failed: " + git.readAllStandardError().toStdString());
}

class Stream {
public:
    // The length covers the bytes alone; the newline after them is an optional separator. Content
    // "7\n" becomes "data 2", then the two bytes, then an empty line.
    void data(const QByteArray& bytes) {
        m_out += "data " + QByteArray::number(bytes.size()) + '\n' + bytes + '\n';
    }

    // A commit on the scratch ref with explicit parents; returns its mark.
    int commit(const std::vector<int>& parents, qint64 time, const QByteArray& author,
               const QByteArray& file) {
        // Marks start at 1 because fast-import does not accept :0. The mark is also the file's
        // content, so each commit really changes its file.
        const int mark = ++m_marks;
        // Every commit moves this one ref, so its lineage comes from the explicit parents below.
        // Only the first commit may pass none: later, fast-import would take the ref's current tip
        // as the parent.
        m_out += "commit refs/bench/scratch\nmark :" + QByteArray::number(mark) + '\n';
        const QByteArray stamp = ' ' + QByteArray::number(time) + " +0000\n";
        m_out += "author " + author + stamp;
        m_out += "committer " + author + stamp;
        data(parents.size() > 1 ? "Merge a feature into main"
                                : "Change " + file + " (" + QByteArray::number(mark) + ")");
        for (size_t i = 0; i < parents.size(); ++i)
            m_out += (i == 0 ? "from :" : "merge :") + QByteArray::number(parents[i]) + '\n';
        m_out += "M 100644 inline " + file + '\n';
        data(QByteArray::number(mark) + '\n');
        m_out += '\n';
        return mark;
    }

    void ref(const QByteArray& name, int mark) {
        m_out += "reset " + name + "\nfrom :" + QByteArray::number(mark) + "\n\n";
    }

    const QByteArray& bytes() const { return m_out; }

private:
    QByteArray m_out;
    int m_marks = 0;
};

// An unmerged line of work: the mark of its newest commit and the number of commits made on it.
// Until the first one, tip is still the main commit it forked from.
struct Branch {
    int id;
    int tip;
    int length;
};
} // namespace

SyntheticHistoryStats writeSyntheticHistory(const QString& folder, const SyntheticHistoryShape& shape) {
    runGit(folder,
           {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});

    // The fixed seed makes runs repeatable. Branching, dates and authors all draw from this one
    // generator, so an added or moved draw changes the whole history after it.
    std::mt19937 random(20240315);
    auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(random) < p; };
    std::vector<QByteArray> authors;
    for (int i = 0; i < 40; ++i)
        authors.push_back("Developer " + QByteArray::number(i) + " <dev" + QByteArray::number(i) +
                          "@example.com>");
    auto author = [&] { return authors[random() % authors.size()]; };

    Stream stream;
    SyntheticHistoryStats stats;
    qint64 time = 1451606400; // 2016-01-01
    // Steps of 600 to 4199 seconds keep dates strictly rising, so no commit is older than its
    // parents.
    auto tick = [&] { return time += 600 + qint64(random() % 3600); };

    int mainTip = stream.commit({}, tick(), author(), "main.txt");
    stats.commits = 1;
    std::vector<Branch> open;
    int nextBranch = 0;
    // Somewhat over a third of the commits land on main.
    const int tagEvery = std::max(1, int(shape.commits * 0.3 / std::max(shape.tags, 1)));
    int mainCommits = 0;
    // A pass adds no commit (a fork), one, or two (a branch commit and its merge), so the total
    // can end one above the number asked for.
    while (stats.commits < shape.commits) {
        if (int(open.size()) < shape.maxOpenBranches && chance(0.06)) {
            open.push_back({nextBranch++, mainTip, 0});
            continue;
        }
        // The empty check also protects the modulo by open.size() below.
        if (open.empty() || chance(0.35)) {
            mainTip = stream.commit({mainTip}, tick(), author(), "main.txt");
            ++stats.commits;
            ++mainCommits;
            // For 80,000 commits and 1,000 tags, tagEvery is 80000 * 0.3 / 1000 = 24, so every
            // 24th plain main commit is tagged until the quota is met. With no quota, a main
            // commit is tagged when the total is a multiple of 97; multiples that fall on other
            // commits leave gaps in the numbering.
            const bool tagged = shape.tags > 0 ? mainCommits % tagEvery == 0 && stats.tags < shape.tags
                                               : stats.commits % 97 == 0;
            if (tagged) {
                const int number = shape.tags > 0 ? stats.tags + 1 : stats.commits / 97;
                stream.ref("refs/tags/v" + QByteArray::number(number), mainTip);
                ++stats.tags;
            }
            continue;
        }
        const size_t pick = random() % open.size();
        Branch& branch = open[pick];
        // Few distinct paths keep every tree small, so the import stays quick.
        const QByteArray file = "src/part-" + QByteArray::number(branch.id % 32) + ".txt";
        branch.tip = stream.commit({branch.tip}, tick(), author(), file);
        ++branch.length;
        ++stats.commits;
        if (branch.length >= 2 && chance(0.2)) {
            // Main's tip goes first, making it the first parent, whose tree the merge starts from.
            mainTip = stream.commit({mainTip, branch.tip}, tick(), author(), file);
            ++stats.commits;
            ++stats.merges;
            // Keep a ref to every tenth merged branch, locally and on the remote.
            if (branch.id % 10 == 0) {
                const QByteArray name = "feature-" + QByteArray::number(branch.id);
                stream.ref("refs/heads/" + name, branch.tip);
                stream.ref("refs/remotes/origin/" + name, branch.tip);
                stats.branches += 1;
                stats.remoteBranches += 1;
            }
            // Must stay the last use of branch, a reference into this vector that the erase
            // invalidates.
            open.erase(open.begin() + qsizetype(pick));
        }
    }
    // Branches still in flight stay open lanes at the top of the history.
    for (const Branch& branch : open) {
        stream.ref("refs/heads/wip-" + QByteArray::number(branch.id), branch.tip);
        ++stats.branches;
    }
    stream.ref("refs/heads/main", mainTip);
    stream.ref("refs/remotes/origin/main", mainTip);
    stats.branches += 1;
    stats.remoteBranches += 1;

    runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream.bytes());
    // The scratch ref still points at the last commit written and would show up as an extra ref.
    // Deleting it loses nothing: main reaches all merged work, and the wip refs hold the rest.
    runGit(folder,
           {QStringLiteral("update-ref"), QStringLiteral("-d"), QStringLiteral("refs/bench/scratch")});
    return stats;
}
