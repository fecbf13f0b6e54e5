#include "model/RepositoryModel.h"

#include "git/GitParser.h"
#include "github/GitHubAccountModel.h"
#include "model/FileWatcher.h"
#include "model/OperationWork.h"
#include "platform/CancellationToken.h"
#include "platform/FreedMemory.h"
#include "platform/PlatformText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QScopeGuard>
#include <climits>
#include <utility>
#include <cstdlib>
#include <limits>

using namespace Qt::StringLiterals;

const QString RepositoryModel::allRefsScopeKey = u"*all*"_s;
const QString RepositoryModel::watchLimitMessage =
    u"The system’s limit on watched folders is reached, so some folders of this repository are checked "
    u"for changes every few seconds instead. Changes there may take a moment to show."_s;
// Names Homebrew and Terminal: shown in the platform's own words.
const QString RepositoryModel::missingGitHubCLIMessage = PlatformText::text(
    u"The GitHub CLI (gh) wasn’t found. Install it with “brew install gh”, then run “gh auth login” in Terminal."_s);

// A cancellation flag shared between the model and one scheduled refresh.
struct RepositoryModel::RefreshTask {
    bool cancelled = false;
};

namespace {

// Finishes its future when it goes out of scope, however the load ends.
class LoadEnd {
public:
    LoadEnd() { m_promise.start(); }
    ~LoadEnd() {
        m_promise.finish();
        // What the load read and the history it replaced are freed by now: give the pages back,
        // so quick sweeps through many refs leave no lasting growth.
        [[maybe_unused]] const QFuture<void> trimmed = QtConcurrent::run(blockingPool(), releaseFreedMemory);
    }
    LoadEnd(const LoadEnd&) = delete;
    LoadEnd& operator=(const LoadEnd&) = delete;
    QFuture<void> future() { return m_promise.future(); }

private:
    QPromise<void> m_promise;
};

template<typename T> bool assign(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

QString realPathOrSelf(const QString& path) {
    char resolved[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), resolved))
        return QFile::decodeName(resolved);
    return path;
}

// Passed explicitly: GCC 12 rejects a braced default argument inside a co_await expression.
const QSet<int> onlyZero{0};
// Exit codes of queries whose "no" is 1 (an unset config key, an unborn HEAD).
const QSet<int> zeroOrOne{0, 1};

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

RepositoryModel::RepositoryModel(QString url, QObject* parent)
    : RepositoryModel(std::move(url), GitHubCLI::findExecutable(), parent) {}

RepositoryModel::RepositoryModel(QString url, std::optional<QString> gitHubExecutable, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_git(m_url)
    , m_gitHub(gitHubExecutable ? std::optional<GitHubCLI>(GitHubCLI(*gitHubExecutable, m_url))
                                : std::nullopt) {
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (auto task = m_refreshTask)
            refreshPendingChanges(std::move(task));
    });
}

RepositoryModel::~RepositoryModel() {
    // Joins the event stream's thread before anything else goes away.
    m_fileWatcher.reset();
}

std::shared_ptr<RepositoryModel> RepositoryModel::create(QString url) {
    return std::make_shared<RepositoryModel>(std::move(url));
}

std::shared_ptr<RepositoryModel> RepositoryModel::create(QString url,
                                                         std::optional<QString> gitHubExecutable) {
    return std::make_shared<RepositoryModel>(std::move(url), std::move(gitHubExecutable));
}

// ---------------------------------------------------------------------------------------------
// Setters

void RepositoryModel::setCommits(const QList<Commit>& value) {
    if (assign(m_commits, value))
        emit commitsChanged();
}
void RepositoryModel::setGraph(const QList<GraphRow>& value) {
    if (assign(m_graph, value))
        emit graphChanged();
}
void RepositoryModel::setHistoryItems(const QList<HistoryItem>& value) {
    m_historyItems = value;
    emit historyItemsChanged();
}
void RepositoryModel::assignHistory(QList<Commit> commits, QList<GraphRow> graph, QList<HistoryItem> items) {
    // All three are stored before anyone hears of the change: a view that repaints on one
    // signal must never find the other two lists still holding the previous history.
    if (m_commits == commits) {
        // The graph and the rows follow from the commits alone: keeping the lists held already
        // spares a wide graph's comparison here and in every view that compares its copy.
        emit historyItemsChanged();
        return;
    }
    const bool graphChanged = m_graph != graph;
    m_commits = std::move(commits);
    m_graph = std::move(graph);
    m_historyItems = std::move(items);
    emit this->commitsChanged();
    if (graphChanged)
        emit this->graphChanged();
    emit historyItemsChanged();
}
void RepositoryModel::setMaxLaneCount(int value) {
    if (assign(m_maxLaneCount, value))
        emit maxLaneCountChanged();
}
void RepositoryModel::setIsHistoryTruncated(bool value) {
    if (assign(m_isHistoryTruncated, value))
        emit isHistoryTruncatedChanged();
}
void RepositoryModel::setIsLoadingHistory(bool value) {
    if (assign(m_isLoadingHistory, value))
        emit isLoadingHistoryChanged();
}
void RepositoryModel::setHistoryError(const std::optional<QString>& value) {
    if (assign(m_historyError, value))
        emit historyErrorChanged();
}
void RepositoryModel::setLoadedScopeKey(const std::optional<QString>& value) {
    if (assign(m_loadedScopeKey, value))
        emit loadedScopeKeyChanged();
}
void RepositoryModel::setLocalBranches(const QList<SidebarRef>& value) {
    if (assign(m_localBranches, value))
        emit localBranchesChanged();
}
void RepositoryModel::setRemoteBranches(const QList<SidebarRef>& value) {
    if (assign(m_remoteBranches, value))
        emit remoteBranchesChanged();
}
void RepositoryModel::setTags(const QList<SidebarRef>& value) {
    if (assign(m_tags, value))
        emit tagsChanged();
}
void RepositoryModel::setStashes(const QList<Stash>& value) {
    if (assign(m_stashes, value))
        emit stashesChanged();
}
void RepositoryModel::setWorkingCopy(const QList<WorkingCopyItem>& value) {
    if (assign(m_workingCopy, value))
        emit workingCopyChanged();
}
void RepositoryModel::setRemotes(const QStringList& value) {
    if (assign(m_remotes, value))
        emit remotesChanged();
}
void RepositoryModel::setUnbornBranchName(const std::optional<QString>& value) {
    if (assign(m_unbornBranchName, value))
        emit unbornBranchNameChanged();
}
void RepositoryModel::setOperationState(RepositoryOperationState value) {
    if (assign(m_operationState, value))
        emit operationStateChanged();
}
void RepositoryModel::setSidebarSelection(const std::optional<SidebarSelection>& value) {
    if (assign(m_sidebarSelection, value))
        emit sidebarSelectionChanged();
}
void RepositoryModel::setSelectedCommitHash(const std::optional<QString>& value) {
    if (assign(m_selectedCommitHash, value))
        emit selectedCommitHashChanged();
}
void RepositoryModel::setSelectedWorkingCopyItemID(const std::optional<QString>& value) {
    if (assign(m_selectedWorkingCopyItemID, value))
        emit selectedWorkingCopyItemIDChanged();
}
void RepositoryModel::setSelectedStashHash(const std::optional<QString>& value) {
    if (assign(m_selectedStashHash, value))
        emit selectedStashHashChanged();
}
void RepositoryModel::setActivity(const std::optional<QString>& value) {
    if (assign(m_activity, value))
        emit activityChanged();
}
void RepositoryModel::setOperationError(const std::optional<QString>& value) {
    if (assign(m_operationError, value))
        emit operationErrorChanged();
}
void RepositoryModel::setFileWatchingNotice(const std::optional<QString>& value) {
    if (assign(m_fileWatchingNotice, value))
        emit fileWatchingNoticeChanged();
}
void RepositoryModel::setActiveSheet(const std::optional<RepositorySheet>& value) {
    m_activeSheet = value;
    emit activeSheetChanged();
}
void RepositoryModel::setPendingConfirmation(const std::optional<PendingConfirmation>& value) {
    m_pendingConfirmation = value;
    emit pendingConfirmationChanged();
}
void RepositoryModel::setCommitSubject(const QString& value) {
    if (assign(m_commitSubject, value))
        emit commitSubjectChanged();
}
void RepositoryModel::setCommitBody(const QString& value) {
    if (assign(m_commitBody, value))
        emit commitBodyChanged();
}
void RepositoryModel::setIsAmending(bool value) {
    if (!assign(m_isAmending, value))
        return;
    // Every way amending ends (the checkbox, a finished commit) drops the amended message, but
    // only a field that still holds it: text typed meanwhile is the user's next message.
    if (!value)
        takeBackFilledMessage(m_amendMessage);
    emit isAmendingChanged();
}
void RepositoryModel::takeBackFilledMessage(std::optional<FilledMessage>& filled) {
    if (!filled)
        return;
    const FilledMessage message = *std::exchange(filled, std::nullopt);
    if (m_commitSubject == message.subject)
        setCommitSubject(QString());
    if (m_commitBody == message.body)
        setCommitBody(QString());
}
void RepositoryModel::setPullRequests(const QList<PullRequest>& value) {
    if (assign(m_pullRequests, value))
        emit pullRequestsChanged();
}
void RepositoryModel::setPullRequestFilter(PullRequestFilter value) {
    if (assign(m_pullRequestFilter, value))
        emit pullRequestFilterChanged();
}
void RepositoryModel::setSelectedPullRequestNumber(const std::optional<qint64>& value) {
    if (assign(m_selectedPullRequestNumber, value))
        emit selectedPullRequestNumberChanged();
}
void RepositoryModel::setPullRequestError(const std::optional<QString>& value) {
    if (assign(m_pullRequestError, value))
        emit pullRequestErrorChanged();
}
void RepositoryModel::setIsLoadingPullRequests(bool value) {
    if (assign(m_isLoadingPullRequests, value))
        emit isLoadingPullRequestsChanged();
}

// ---------------------------------------------------------------------------------------------
// Derived values

std::optional<SidebarRef> RepositoryModel::currentBranch() const {
    for (const SidebarRef& branch : m_localBranches)
        if (branch.isCurrent)
            return branch;
    return std::nullopt;
}

std::optional<WorkingCopyItem> RepositoryModel::selectedWorkingCopyItem() const {
    if (!m_selectedWorkingCopyItemID)
        return std::nullopt;
    for (const WorkingCopyItem& item : m_workingCopy)
        if (item.hasId(*m_selectedWorkingCopyItemID))
            return item;
    return std::nullopt;
}

int RepositoryModel::stagedCount() const {
    int count = 0;
    for (const WorkingCopyItem& item : m_workingCopy)
        if (item.area == WorkingCopyItem::Area::Staged)
            ++count;
    return count;
}

std::optional<QString> RepositoryModel::preferredRemote() const {
    if (m_remotes.contains(u"origin"_s))
        return u"origin"_s;
    if (!m_remotes.isEmpty())
        return m_remotes.first();
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Loaders

QCoro::Task<> RepositoryModel::loadRefs() {
    auto self = shared_from_this();
    std::optional<GitParser::Refs> refs;
    try {
        const QStringList gitArguments{
            u"for-each-ref"_s, u"--format=%(HEAD)%09%(refname)%09%(upstream:short)%09%(upstream:track)"_s,
            u"refs/heads"_s, u"refs/remotes"_s, u"refs/tags"_s};
        const QString output = co_await m_git.run(gitArguments, std::nullopt, onlyZero);
        refs = GitParser::parseRefs(output);
    } catch (...) {
    }
    setLocalBranches(refs ? refs->localBranches : QList<SidebarRef>{});
    setRemoteBranches(refs ? refs->remoteBranches : QList<SidebarRef>{});
    setTags(refs ? refs->tags : QList<SidebarRef>{});

    // No listed branch is current: HEAD is detached, or names a branch without commits yet.
    std::optional<QString> unborn;
    if (!currentBranch()) {
        try {
            const QStringList gitArguments{u"symbolic-ref"_s, u"-q"_s, u"--short"_s, u"HEAD"_s};
            const QString output = co_await m_git.run(gitArguments, std::nullopt, zeroOrOne);
            if (const QString name = output.trimmed(); !name.isEmpty() && !currentBranch())
                unborn = name;
        } catch (...) {
        }
    }
    setUnbornBranchName(unborn);

    QStringList remotes;
    try {
        const QStringList gitArguments{u"remote"_s};
        const QString output = co_await m_git.run(gitArguments, std::nullopt, onlyZero);
        remotes = output.split(u'\n', Qt::SkipEmptyParts);
    } catch (...) {
        remotes.clear();
    }
    setRemotes(remotes);
}

QStringList RepositoryModel::historyArguments(const std::optional<SidebarSelection>& selection, int limit,
                                              bool withHead) {
    QStringList args{u"log"_s, u"--date-order"_s, u"--decorate=full"_s};
    args << GitParser::historyFormatArguments() << u"-n"_s << QString::number(limit + 1);
    if (selection && selection->isRef()) {
        args << u"--end-of-options"_s << selection->refName;
    } else {
        args << u"--branches"_s << u"--remotes"_s << u"--tags"_s;
        if (withHead)
            args << u"HEAD"_s;
    }
    args << u"--"_s;
    return args;
}

QCoro::Task<> RepositoryModel::loadHistory() {
    auto self = shared_from_this();
    const std::optional<SidebarSelection> selection = m_sidebarSelection;
    const bool isRefScope = selection && selection->isRef();
    const QString scopeKey = isRefScope ? selection->refName : allRefsScopeKey;

    const auto arguments = [&](bool withHead) {
        return historyArguments(selection, m_historyLimit, withHead);
    };

    const quint64 generation = ++m_historyGeneration;
    // A load that this one replaces ends its git child now and frees what it read, so quick
    // steps through many refs never pile up git processes or their output.
    if (m_historyCancellation)
        m_historyCancellation->cancel();
    const auto cancellation = std::make_shared<CancellationToken>();
    m_historyCancellation = cancellation;
    setIsLoadingHistory(true);

    // One load runs git at a time: wait until the replaced one has let go of its child and its
    // output. A load replaced while it waits starts nothing.
    while (m_historyLoadEnded.isValid() && !m_historyLoadEnded.isFinished()) {
        const QFuture<void> ended = m_historyLoadEnded;
        co_await ended;
        if (generation != m_historyGeneration)
            co_return;
    }
    LoadEnd loadEnd;
    m_historyLoadEnded = loadEnd.future();

    // Into empty lists, the first rows show as soon as they are read; a reload over a shown
    // history waits for the whole, so the list never shrinks meanwhile.
    GitClient::HistoryPreview preview;
    if (m_commits.isEmpty()) {
        preview = [weak = weak_from_this(), generation](GitClient::History first) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, generation, first = std::move(first)]() mutable {
                    const auto model = weak.lock();
                    if (!model || generation != model->m_historyGeneration || !model->m_isLoadingHistory ||
                        !model->m_commits.isEmpty())
                        return;
                    model->m_historyPreview = std::move(first);
                    emit model->historyPreviewChanged();
                },
                Qt::QueuedConnection);
        };
    }

    std::optional<GitClient::History> history;
    QString error;
    try {
        const QStringList logArguments = arguments(true);
        // The launch may have started this very load already.
        if (auto started = m_git.takeHistoryStartedAhead(logArguments, m_historyLimit, preview)) {
            m_historyCancellation = started->cancellation;
            const QFuture<GitClient::History> result = started->result;
            history = co_await result;
        } else {
            history = co_await m_git.loadHistory(logArguments, m_historyLimit, cancellation, preview);
        }
    } catch (const std::exception& e) {
        error = errorText(e);
    }
    if (generation != m_historyGeneration)
        co_return;

    // An unborn HEAD (no commit yet on the current branch) is an empty history, not an error.
    if (!history && !isRefScope) {
        bool headIsUnborn = false;
        try {
            const QStringList gitArguments{u"rev-parse"_s, u"-q"_s, u"--verify"_s, u"HEAD"_s};
            const QString head = co_await m_git.run(gitArguments, std::nullopt, zeroOrOne);
            headIsUnborn = head.trimmed().isEmpty();
        } catch (...) {
        }
        if (headIsUnborn) {
            try {
                const QStringList logArguments = arguments(false);
                history = co_await m_git.loadHistory(logArguments, m_historyLimit, cancellation);
            } catch (const std::exception& e) {
                error = errorText(e);
            }
        }
    }

    // A newer load of the history started meanwhile: its result is the one to show.
    if (generation != m_historyGeneration)
        co_return;
    m_historyCancellation.reset();
    // The whole history replaces the first rows; the views take it from the lists.
    m_historyPreview.reset();

    if (history) {
        assignHistory(std::move(history->commits), std::move(history->graph), std::move(history->items));
        setIsHistoryTruncated(history->isTruncated);
        setMaxLaneCount(history->maxLaneCount);
        setHistoryError(std::nullopt);
    } else {
        assignHistory({}, {}, {});
        setHistoryError(error);
    }
    setLoadedScopeKey(scopeKey);

    const bool selectedIsListed =
        m_selectedCommitHash && std::any_of(m_commits.cbegin(), m_commits.cend(), [&](const Commit& commit) {
            return commit.hash == *m_selectedCommitHash;
        });
    if (!selectedIsListed)
        setSelectedCommitHash(m_commits.isEmpty() ? std::nullopt
                                                  : std::optional<QString>(m_commits.first().hash));

    setIsLoadingHistory(false);
}

QCoro::Task<> RepositoryModel::loadWorkingCopy() {
    auto self = shared_from_this();
    // Told when this load has ended, for a selection change that may wait for it (see
    // loadContentForSelection).
    QPromise<void> ended;
    ended.start();
    m_workingCopyLoadEnded = ended.future();
    m_workingCopyLoadIsCurrent = true;
    const auto finish = qScopeGuard([&ended] { ended.finish(); });
    QList<WorkingCopyItem> items;
    try {
        const QStringList gitArguments{u"status"_s, u"--porcelain=v1"_s, u"-z"_s, u"--untracked-files=all"_s};
        // Lossless: every operation on an item hands its path back to git byte for byte.
        const QString output = co_await m_git.runPaths(gitArguments, std::nullopt, onlyZero);
        items = GitParser::parseStatus(output);
    } catch (...) {
        items.clear();
    }
    setWorkingCopy(items);
    ++m_workingCopyRevision;
    emit workingCopyRevisionChanged();

    if (!selectedWorkingCopyItem())
        setSelectedWorkingCopyItemID(
            m_workingCopy.isEmpty() ? std::nullopt : std::optional<QString>(m_workingCopy.first().id()));
    co_await loadOperationState();
}

QCoro::Task<RepositoryModel::OperationFiles> RepositoryModel::readOperationFiles() {
    auto self = shared_from_this();
    OperationFiles files;
    QString output;
    try {
        const QStringList gitArguments{
            u"rev-parse"_s,   u"--git-path"_s,   u"MERGE_HEAD"_s, u"--git-path"_s,       u"rebase-merge"_s,
            u"--git-path"_s,  u"rebase-apply"_s, u"--git-path"_s, u"CHERRY_PICK_HEAD"_s, u"--git-path"_s,
            u"REVERT_HEAD"_s, u"--git-path"_s,   u"MERGE_MSG"_s};
        output = co_await m_git.run(gitArguments, std::nullopt, onlyZero);
    } catch (...) {
        co_return files;
    }

    QStringList paths = output.split(u'\n', Qt::SkipEmptyParts);
    if (paths.size() != 6)
        co_return files;
    for (QString& path : paths)
        if (!path.startsWith(u'/'))
            path = QDir(m_url).filePath(path);

    const auto exists = [&](int index) { return QFileInfo::exists(paths[index]); };
    const bool mergeHead = exists(0), rebaseMerge = exists(1), rebaseApply = exists(2),
               cherryPickHead = exists(3), revertHead = exists(4);

    if (rebaseMerge || rebaseApply) {
        files.state = RepositoryOperationState::Rebasing;
        // git am keeps its session in rebase-apply as well, marked by this file.
        files.isApplyingMailbox = !rebaseMerge && QFileInfo::exists(QDir(paths[2]).filePath(u"applying"_s));
    } else if (mergeHead) {
        files.state = RepositoryOperationState::Merging;
    } else if (cherryPickHead) {
        files.state = RepositoryOperationState::CherryPicking;
    } else if (revertHead) {
        files.state = RepositoryOperationState::Reverting;
    }
    if (exists(5))
        files.mergeMessagePath = paths[5];
    co_return files;
}

QCoro::Task<> RepositoryModel::loadOperationState() {
    auto self = shared_from_this();
    const OperationFiles files = co_await readOperationFiles();
    const RepositoryOperationState state = files.state;

    const bool prefill =
        state != m_operationState &&
        (state == RepositoryOperationState::Merging || state == RepositoryOperationState::CherryPicking) &&
        m_commitSubject.isEmpty() && files.mergeMessagePath;
    if (prefill) {
        QFile file(*files.mergeMessagePath);
        if (file.open(QIODevice::ReadOnly)) {
            QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            lines.removeIf([](const QString& line) { return line.startsWith(u'#'); });
            setCommitSubject(lines.isEmpty() ? QString() : lines.first());
            setCommitBody(lines.mid(1).join(u'\n').trimmed());
            m_operationMessage = FilledMessage{m_commitSubject, m_commitBody};
        }
    }
    // Aborted, or ended outside the program: the prepared message must not go out with the
    // next, unrelated commit.
    if (state == RepositoryOperationState::None)
        takeBackFilledMessage(m_operationMessage);
    setOperationState(state);
}

QCoro::Task<> RepositoryModel::loadStashes() {
    auto self = shared_from_this();
    QList<Stash> stashes;
    try {
        const QStringList gitArguments =
            QStringList{u"stash"_s, u"list"_s} + GitParser::stashFormatArguments();
        const QString output = co_await m_git.run(gitArguments, std::nullopt, onlyZero);
        stashes = GitParser::parseStashes(output);
    } catch (...) {
        stashes.clear();
    }
    setStashes(stashes);
    const bool selectedIsListed =
        m_selectedStashHash && std::any_of(m_stashes.cbegin(), m_stashes.cend(), [&](const Stash& stash) {
            return stash.hash == *m_selectedStashHash;
        });
    if (!selectedIsListed)
        setSelectedStashHash(m_stashes.isEmpty() ? std::nullopt
                                                 : std::optional<QString>(m_stashes.first().hash));
}

QCoro::Task<> RepositoryModel::loadPullRequests() {
    auto self = shared_from_this();
    const quint64 generation = ++m_pullRequestGeneration;
    setIsLoadingPullRequests(true);

    std::optional<QList<PullRequest>> list;
    QString error;
    if (!m_gitHub) {
        error = missingGitHubCLIMessage;
    } else {
        const QStringList arguments{
            u"pr"_s,
            u"list"_s,
            u"--state"_s,
            rawValue(m_pullRequestFilter),
            u"--limit"_s,
            u"100"_s,
            u"--json"_s,
            u"number,title,state,isDraft,author,headRefName,baseRefName,createdAt,updatedAt,url,labels,reviewDecision"_s};
        try {
            const QFuture<QList<PullRequest>> answer = pullRequestListAnswer(arguments);
            list = co_await answer;
        } catch (const std::exception& e) {
            error = errorText(e);
        }
    }

    // Only the newest list load shows its result (a slow load for an older filter loses).
    if (generation != m_pullRequestGeneration)
        co_return;
    if (!list && GitHubAccountModel::isAuthenticationFailure(error))
        emit gitHubAuthenticationFailed();

    if (list) {
        setPullRequests(*list);
        setPullRequestError(std::nullopt);
    } else {
        setPullRequests({});
        setPullRequestError(error);
    }
    const bool selectedIsListed =
        m_selectedPullRequestNumber &&
        std::any_of(m_pullRequests.cbegin(), m_pullRequests.cend(),
                    [&](const PullRequest& pr) { return pr.number == *m_selectedPullRequestNumber; });
    if (!selectedIsListed)
        setSelectedPullRequestNumber(
            m_pullRequests.isEmpty() ? std::nullopt : std::optional<qint64>(m_pullRequests.first().number));
    setIsLoadingPullRequests(false);
}

QCoro::Task<> RepositoryModel::reloadAll() {
    auto self = shared_from_this();
    co_await loadRefs();
    co_await loadHistory();
    co_await loadWorkingCopy();
    co_await loadStashes();
}

QCoro::Task<> RepositoryModel::loadContentForSelection() {
    auto self = shared_from_this();
    const std::optional<SidebarSelection> selection = m_sidebarSelection;
    const auto kind = selection ? selection->kind : SidebarSelection::Kind::History;
    switch (kind) {
    case SidebarSelection::Kind::WorkingCopy:
        // A working-copy load already on its way that no operation has overtaken (the opening's,
        // when Working Copy is chosen while the repository opens) shows what this one would:
        // one git status, not two overlapping ones.
        if (m_workingCopyLoadIsCurrent && m_workingCopyLoadEnded.isValid() &&
            !m_workingCopyLoadEnded.isFinished()) {
            const QFuture<void> running = m_workingCopyLoadEnded;
            co_await running;
            co_return;
        }
        co_await loadWorkingCopy();
        co_return;
    case SidebarSelection::Kind::Stashes:
        co_await loadStashes();
        co_return;
    case SidebarSelection::Kind::PullRequests:
        co_await loadPullRequests();
        co_return;
    case SidebarSelection::Kind::History:
    case SidebarSelection::Kind::Ref:
        break;
    }
    const QString scopeKey = kind == SidebarSelection::Kind::Ref ? selection->refName : allRefsScopeKey;
    if (m_loadedScopeKey && *m_loadedScopeKey == scopeKey)
        co_return;
    co_await loadHistory();
}

// ---------------------------------------------------------------------------------------------
// Operation pattern and remote operations

QCoro::Task<bool> RepositoryModel::performOperation(std::optional<QString> activityText, Reloads reloads,
                                                    std::function<QCoro::Task<>()> work) {
    auto self = shared_from_this();
    if (activityText)
        setActivity(activityText);
    ++m_runningOperations;
    // What a working-copy load now running will show may predate this operation's changes.
    m_workingCopyLoadIsCurrent = false;

    // The file-by-file index writes (stage, unstage, discard) take turns: git lets one process hold
    // the index at a time, and a second quick click would otherwise fail on its lock.
    std::optional<QPromise<void>> indexTurn;
    if (reloads == Reloads::WorkingCopy) {
        const QFuture<void> previous = m_indexWorkEnded;
        indexTurn.emplace();
        indexTurn->start();
        m_indexWorkEnded = indexTurn->future();
        if (previous.isValid() && !previous.isFinished())
            co_await previous;
    }

    bool succeeded = true;
    QString error;
    try {
        co_await work();
    } catch (const std::exception& e) {
        succeeded = false;
        error = errorText(e);
    }
    if (indexTurn)
        indexTurn->finish();
    if (!succeeded)
        setOperationError(error);

    // Every change made before the reloads start is seen by them: the operation's own writes and
    // outside ones alike. Only what the event stream reads after this mark is news afterwards.
    const RepositoryChanges covered = reloads == Reloads::All           ? RepositoryChanges::All
                                      : reloads == Reloads::WorkingCopy ? RepositoryChanges::WorkingCopy
                                                                        : RepositoryChanges();
    std::optional<quint64> mark;
    if (!covered.isEmpty() && m_fileWatcher) {
        const QFuture<quint64> marked = m_fileWatcher->mark();
        mark = co_await marked;
    }

    switch (reloads) {
    case Reloads::All:
        co_await reloadAll();
        break;
    case Reloads::WorkingCopy:
        co_await loadWorkingCopy();
        break;
    case Reloads::None:
        break;
    }

    if (activityText)
        setActivity(std::nullopt);
    --m_runningOperations;
    m_ignoreFileEventsUntil = Clock::now() + operationQuietPeriod;
    if (mark && *mark >= m_coveredEpoch) {
        m_coveredEpoch = *mark;
        m_coveredChanges = covered;
    }
    if (m_runningOperations == 0)
        takeDeferredChanges();
    co_return succeeded;
}

QCoro::Task<> RepositoryModel::runGit(QStringList arguments, std::optional<QString> input) {
    std::optional<QByteArray> bytes;
    if (input)
        bytes = input->toUtf8();
    co_await m_git.run(std::move(arguments), std::move(bytes), onlyZero);
}

QStringList RepositoryModel::pushArguments(bool force) const {
    const std::optional<SidebarRef> branch = currentBranch();
    if (!branch)
        throw GitError(u"You’re not on a branch. Check out a branch before pushing."_s);
    QStringList arguments{u"push"_s};
    if (force)
        arguments << u"--force-with-lease"_s;
    if (branch->upstream.isEmpty() || branch->isUpstreamGone) {
        const std::optional<QString> remote = preferredRemote();
        if (!remote)
            throw GitError(u"This repository has no remotes to push to."_s);
        // In full, so that a tag of the same name is not what gets pushed.
        arguments << u"--set-upstream"_s << u"--end-of-options"_s << *remote << branch->ref.fullName;
    }
    return arguments;
}

// The work and the progress text are named values before each co_await: GCC 12 destroys a lambda
// (or its std::function) built inside a co_await expression twice.

QCoro::Task<> RepositoryModel::fetch() {
    auto self = shared_from_this();
    const std::optional<QString> text = u"Fetching…"_s;
    const OperationWork work = [this]() -> QCoro::Task<> {
        const QStringList gitArguments{u"fetch"_s, u"--all"_s, u"--prune"_s};
        co_await m_git.run(gitArguments, std::nullopt, onlyZero);
    };
    co_await performOperation(text, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::pull(PullMode mode) {
    auto self = shared_from_this();
    const std::optional<QString> text = u"Pulling…"_s;
    const OperationWork work = [this, mode]() -> QCoro::Task<> {
        QStringList arguments{u"pull"_s};
        switch (mode) {
        case PullMode::Standard: {
            const QStringList gitArguments{u"config"_s, u"--get"_s, u"pull.rebase"_s};
            const QString configured = co_await m_git.run(gitArguments, std::nullopt, zeroOrOne);
            if (configured.trimmed().isEmpty())
                arguments << u"--no-rebase"_s;
            break;
        }
        case PullMode::Merge:
            arguments << u"--no-rebase"_s;
            break;
        case PullMode::Rebase:
            arguments << u"--rebase"_s;
            break;
        case PullMode::FastForwardOnly:
            arguments << u"--ff-only"_s;
            break;
        }
        co_await m_git.run(arguments, std::nullopt, onlyZero);
    };
    co_await performOperation(text, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::push(bool force) {
    auto self = shared_from_this();
    const std::optional<QString> text = force ? u"Force pushing…"_s : u"Pushing…"_s;
    const OperationWork work = [this, force]() -> QCoro::Task<> {
        // Computed inside the work, so that its refusal is reported like a failed push.
        const QStringList gitArguments = pushArguments(force);
        co_await m_git.run(gitArguments, std::nullopt, onlyZero);
    };
    co_await performOperation(text, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::pushTags() {
    auto self = shared_from_this();
    const std::optional<QString> text = u"Pushing tags…"_s;
    const OperationWork work = [this]() -> QCoro::Task<> {
        const std::optional<QString> remote = preferredRemote();
        if (!remote)
            throw GitError(u"This repository has no remotes to push to."_s);
        const QStringList gitArguments{u"push"_s, u"--tags"_s, u"--end-of-options"_s, *remote};
        co_await m_git.run(gitArguments, std::nullopt, onlyZero);
    };
    co_await performOperation(text, Reloads::All, work);
}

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
        const QByteArray output = co_await git.runData(gitArguments, std::nullopt, onlyZero);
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
    if (m_fileWatcher || m_isRetired)
        co_return;
    QString output;
    try {
        const QStringList gitArguments{u"rev-parse"_s, u"--absolute-git-dir"_s, u"--git-common-dir"_s};
        output = co_await m_git.run(gitArguments, std::nullopt, onlyZero);
    } catch (...) {
        co_return;
    }
    // Replaced while git ran, or a second call got here first.
    if (m_fileWatcher || m_isRetired)
        co_return;
    const WatchPlan plan = watchPlan(m_url, output);
    if (plan.workTree.isEmpty())
        co_return;
    m_watchedWorkTree = plan.workTree;
    m_isQueryingIgnoredFolders = true;
    const QSet<QString> ignored = co_await ignoredFolders(m_git, plan.workTree);
    m_isQueryingIgnoredFolders = false;
    if (m_fileWatcher || m_isRetired)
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
    m_isRetired = true;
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
