#include "git/ExitCodes.h"
#include "model/FileWatcher.h"
#include "model/RepositoryModel.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QScopeGuard>
#include <QtConcurrent>
#include <climits>
#include <cstdlib>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

// A cancellation flag shared between the model and one scheduled refresh.
struct RepositoryModel::RefreshTask {
    bool cancelled = false;
};

namespace {

QString realPathOrSelf(const QString& path) {
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved))
        return QFile::decodeName(resolved);
    return path;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// File watching and auto-refresh

RepositoryModel::WatchPlan RepositoryModel::watchPlan(const QString& url, const QString& revParseOutput) {
    WatchPlan plan;
    const QStringList lines = revParseOutput.split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return plan;
    plan.workTree = realPathOrSelf(url);
    plan.gitDirectories << realPathOrSelf(lines[0]);
    if (lines.size() > 1) {
        QString common = lines[1];
        if (!common.startsWith(u'/'))
            common = QDir(url).filePath(common);
        common = realPathOrSelf(common);
        if (!plan.gitDirectories.contains(common))
            plan.gitDirectories << common;
    }
    // Of a Git folder, its own files (HEAD, the index, packed-refs, the operation state files,
    // config) and these folders (the refs, an operation's state, info/exclude) are watched. Not
    // the object store: `git add` writes or touches an object for every file it stages, and each
    // event costs the user's git time while the program is open.
    static const QSet<QString> gitSubfolders{u"refs"_s, u"rebase-merge"_s, u"rebase-apply"_s, u"sequencer"_s,
                                             u"info"_s};
    for (const QString& directory : std::as_const(plan.gitDirectories))
        plan.watchedGitSubfolders.insert(directory, gitSubfolders);
    plan.watchedFolders << plan.workTree;
    const QString insideWorkTree = plan.workTree + u'/';
    for (const QString& directory : std::as_const(plan.gitDirectories))
        if (!directory.startsWith(insideWorkTree))
            plan.watchedFolders << directory;
    return plan;
}

namespace {
// The folders git ignores, as absolute paths below the work tree. Asked once per change of the
// rules: unwatched, a node_modules tree of thousands of folders costs nothing.
QCoro::Task<QSet<QString>> ignoredFolders(GitClient git, QString workTree) {
    QSet<QString> folders;
    try {
        const QStringList gitArguments{u"ls-files"_s,           u"-z"_s,          u"-o"_s,         u"-i"_s,
                                       u"--exclude-standard"_s, u"--directory"_s, u"--full-name"_s};
        const QByteArray output = co_await git.runData(gitArguments, std::nullopt, ExitCodes::onlyZero);
        for (const QByteArray& entry : output.split('\0'))
            if (entry.endsWith('/') && entry.size() > 1)
                folders.insert(workTree + u'/' + QFile::decodeName(entry.chopped(1)));
    } catch (...) {
        folders.clear(); // nothing is left out
    }
    co_return folders;
}
} // namespace

bool RepositoryModel::isIgnoreRulesPath(const QString& path, const QString& workTree,
                                        const QStringList& gitDirectories) {
    for (const QString& directory : gitDirectories)
        if (path == directory + u"/info/exclude"_s)
            return true;
    if (!path.startsWith(workTree + u'/') || !path.endsWith(u"/.gitignore"_s))
        return false;
    const QStringList pieces = path.mid(workTree.size() + 1).split(u'/', Qt::SkipEmptyParts);
    return !pieces.contains(u".git"_s);
}

bool RepositoryModel::isWorkTreeFolder(const QString& path, const QString& workTree,
                                       const QStringList& gitDirectories) {
    if (!path.startsWith(workTree + u'/'))
        return false;
    for (const QString& directory : gitDirectories)
        if (path == directory || path.startsWith(directory + u'/'))
            return false;
    const QStringList pieces = path.mid(workTree.size() + 1).split(u'/', Qt::SkipEmptyParts);
    return !pieces.contains(u".git"_s);
}

QCoro::Task<> RepositoryModel::startWatching() {
    auto self = shared_from_this();
    const bool settingUp = m_watchIsUp.isValid() && !m_watchIsUp.isFinished();
    if (m_fileWatcher || m_hasStoppedWatching || settingUp)
        co_return;
    // Finished however the setup ends, so no load waits for a watch that never comes.
    QPromise<void> up;
    up.start();
    m_watchIsUp = up.future();
    const auto finish = qScopeGuard([&up] { up.finish(); });

    // Off the main thread at once, so that loads begun beside this one read soon after.
    m_watchNote = QtConcurrent::run(blockingPool(), [git = m_git] { return git.noteRefFiles(); });
    const QFuture<GitClient::RefFilesNote> noting = m_watchNote;
    const GitClient::RefFilesNote note = co_await noting;
    // Replaced while git ran, or a second call got here first.
    if (m_fileWatcher || m_hasStoppedWatching)
        co_return;
    const WatchPlan plan = watchPlan(m_url, note.gitFolders);
    if (plan.workTree.isEmpty())
        co_return;
    m_watchedWorkTree = plan.workTree;
    m_isQueryingIgnoredFolders = true;
    const QSet<QString> ignored = co_await ignoredFolders(m_git, plan.workTree);
    m_isQueryingIgnoredFolders = false;
    if (m_fileWatcher || m_hasStoppedWatching)
        co_return;

    std::weak_ptr<RepositoryModel> weakModel = self;
    const QString workTree = plan.workTree;
    const QStringList gitDirectories = plan.gitDirectories;
    auto handler = [weakModel, workTree, gitDirectories](const QStringList& paths, bool needsRescan,
                                                         quint64 epoch) {
        // Runs on the stream's thread: classify here, touch the model only on the main thread.
        const RepositoryChanges changes = needsRescan
                                              ? RepositoryChanges(RepositoryChanges::All)
                                              : RepositoryChanges::fromPaths(paths, workTree, gitDirectories);
        const bool rulesChanged = std::any_of(paths.cbegin(), paths.cend(), [&](const QString& path) {
            return isIgnoreRulesPath(path, workTree, gitDirectories);
        });
        QCoreApplication* application = QCoreApplication::instance();
        if ((changes.isEmpty() && !rulesChanged) || !application)
            return;
        QMetaObject::invokeMethod(
            application,
            [weakModel, changes, rulesChanged, epoch] {
                auto model = weakModel.lock();
                if (!model)
                    return;
                if (rulesChanged)
                    model->refreshIgnoredFolders();
                if (!changes.isEmpty())
                    model->handleFileEvents(changes, epoch);
            },
            Qt::QueuedConnection);
    };
    m_fileWatcher = std::make_unique<FileWatcher>(plan.watchedFolders, fileEventLatency, std::move(handler));
    m_fileWatcher->setExcludedFolders(ignored);
    m_fileWatcher->setWatchedSubfolders(plan.watchedGitSubfolders);
    m_fileWatcher->setWatchLimitHandler([weakModel] {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application,
            [weakModel] {
                auto model = weakModel.lock();
                if (!model || model->m_hasReportedWatchLimit || !model->m_fileWatcher)
                    return;
                model->m_hasReportedWatchLimit = true;
                model->setFileWatchingNotice(watchLimitMessage);
            },
            Qt::QueuedConnection);
    });
    // A folder made later (a build folder, node_modules) may be one git ignores: ask again.
    m_fileWatcher->setFoldersAddedHandler([weakModel, workTree, gitDirectories](const QStringList& folders) {
        const bool inWorkTree = std::any_of(folders.cbegin(), folders.cend(), [&](const QString& folder) {
            return isWorkTreeFolder(folder, workTree, gitDirectories);
        });
        QCoreApplication* application = QCoreApplication::instance();
        if (!inWorkTree || !application)
            return;
        QMetaObject::invokeMethod(
            application,
            [weakModel] {
                if (auto model = weakModel.lock())
                    model->refreshIgnoredFolders();
            },
            Qt::QueuedConnection);
    });
    m_fileWatcher->start();
    // The watches are set up on the stream's thread; the window stays responsive meanwhile.
    const QFuture<void> ready = m_fileWatcher->ready();
    co_await ready;
    up.finish();

    // What changed after the note and before the watch was up, the watch did not see, and loads
    // that read refs after the note may have missed.
    auto rereading = QtConcurrent::run(blockingPool(), RefFilesState::read, m_url, note.gitFolders);
    const RefFilesState now = co_await rereading;
    if (!m_fileWatcher || m_hasStoppedWatching)
        co_return;
    if (!now.isUnchangedFrom(note.refFiles))
        handleFileEvents(RepositoryChanges(RepositoryChanges::Refs | RepositoryChanges::Stashes));
}

QCoro::Task<> RepositoryModel::untilRefFilesNoted() {
    if (const QFuture<void> noted(m_watchNote); noted.isValid() && !noted.isFinished())
        co_await noted;
}

QCoro::Task<> RepositoryModel::refreshIgnoredFolders() {
    auto self = shared_from_this();
    if (!m_fileWatcher)
        co_return;
    if (m_isQueryingIgnoredFolders) {
        m_ignoredFoldersOutdated = true;
        co_return;
    }
    m_isQueryingIgnoredFolders = true;
    do {
        m_ignoredFoldersOutdated = false;
        const QSet<QString> ignored = co_await ignoredFolders(m_git, m_watchedWorkTree);
        if (m_fileWatcher)
            m_fileWatcher->setExcludedFolders(ignored);
    } while (m_ignoredFoldersOutdated && m_fileWatcher);
    m_isQueryingIgnoredFolders = false;
}

void RepositoryModel::stopWatching() {
    m_hasStoppedWatching = true;
    m_fileWatcher.reset();
    cancelRefresh();
    m_pendingChanges = {};
    m_deferredChanges.clear();
}

void RepositoryModel::handleFileEvents(RepositoryChanges changes) {
    handleFileEvents(changes, std::numeric_limits<quint64>::max());
}

RepositoryChanges RepositoryModel::uncoveredChanges(RepositoryChanges changes, quint64 epoch) const {
    if (epoch < m_coveredEpoch)
        return RepositoryChanges(changes.rawValue & ~m_coveredChanges.rawValue);
    return changes;
}

void RepositoryModel::handleFileEvents(RepositoryChanges changes, quint64 epoch) {
    if (!m_fileWatcher)
        return;
    // What an operation's reloads have seen already is dropped (its own writes among it); what
    // changed after they started is kept, also when it arrives during the operation or in the
    // quiet second after it.
    changes = uncoveredChanges(changes, epoch);
    if (changes.isEmpty())
        return;
    if (m_runningOperations != 0) {
        m_deferredChanges[epoch] |= changes;
        return;
    }
    m_pendingChanges |= changes;
    if (m_refreshTask)
        return;
    scheduleRefresh();
}

void RepositoryModel::takeDeferredChanges() {
    RepositoryChanges taken;
    for (auto it = m_deferredChanges.cbegin(); it != m_deferredChanges.cend(); ++it)
        taken |= uncoveredChanges(it.value(), it.key());
    m_deferredChanges.clear();
    if (taken.isEmpty() || !m_fileWatcher)
        return;
    m_pendingChanges |= taken;
    if (!m_refreshTask)
        scheduleRefresh();
}

void RepositoryModel::scheduleRefresh() {
    m_refreshTask = std::make_shared<RefreshTask>();
    m_refreshTimer.start(refreshDelay);
}

void RepositoryModel::cancelRefresh() {
    if (m_refreshTask)
        m_refreshTask->cancelled = true;
    m_refreshTimer.stop();
    m_refreshTask.reset();
}

QCoro::Task<> RepositoryModel::refreshPendingChanges(std::shared_ptr<RefreshTask> task) {
    auto self = shared_from_this();
    while (!m_pendingChanges.isEmpty() && !task->cancelled) {
        const RepositoryChanges taken = m_pendingChanges;
        m_pendingChanges = {};
        if (taken.contains(RepositoryChanges::Refs)) {
            co_await loadRefs();
            co_await loadHistory();
        }
        if (taken.intersects(RepositoryChanges::WorkingCopy | RepositoryChanges::Refs))
            co_await loadWorkingCopy();
        if (taken.contains(RepositoryChanges::Stashes))
            co_await loadStashes();
    }
    if (m_refreshTask == task)
        m_refreshTask.reset();
}
