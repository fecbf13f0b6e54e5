/*
 * Holds the state of one open repository and announces changes through signals. Most setters go
 * through assign(), which keeps a refresh that finds nothing new silent; the sheet, the
 * confirmation and the history rows notify on every call. The history is three lists that belong
 * together, plus an index by hash that is rebuilt when the commits are replaced. One cancellation
 * token, shared by the git and gh clients, ties running commands to the model's life, and retire()
 * cancels it unless an operation is still working. The lookups and counts at the end are computed
 * from the stored lists on demand.
 */
#include "model/RepositoryModel.h"

#include "model/FileWatcher.h"
#include "platform/CancellationToken.h"
#include "platform/PlatformText.h"

#include <utility>

using namespace Qt::StringLiterals;

// Git forbids an asterisk in ref names, so this key cannot be mistaken for a ref.
const QString RepositoryModel::allRefsScopeKey = u"*all*"_s;
const QString RepositoryModel::watchLimitMessage =
    u"The system’s limit on watched folders is reached, so some folders of this repository are checked "
    u"for changes every few seconds instead. Changes there may take a moment to show."_s;
// Names Homebrew and Terminal: shown in the platform's own words.
const QString RepositoryModel::missingGitHubCLIMessage = PlatformText::text(
    u"The GitHub CLI (gh) wasn’t found. Install it with “brew install gh”, then run “gh auth login” in Terminal."_s);

namespace {

// Tells the caller whether the field really changed, so that it can skip its signal otherwise.
// Two-way bindings between a view and the model come to rest because of this: the echo of a value
// finds it stored already.
template<typename T> bool assign(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

RepositoryModel::RepositoryModel(QString url, QObject* parent)
    : RepositoryModel(std::move(url), GitHubCLI::findExecutable(), parent) {}

// Without an executable m_gitHub stays empty, which stands for gh not being installed; the
// constructor above searches for it instead.
RepositoryModel::RepositoryModel(QString url, std::optional<QString> gitHubExecutable, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_lifetime(std::make_shared<CancellationToken>())
    , m_git(m_url, m_lifetime)
    , m_gitHub(gitHubExecutable ? std::optional<GitHubCLI>(GitHubCLI(*gitHubExecutable, m_url, m_lifetime))
                                : std::nullopt) {
    // Fires once per start, and starting it again before it runs out pushes the refresh back, so a
    // burst of changes can end in one refresh.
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

// Running tasks can hold the model through shared pointers long after the application has replaced
// it, so the work is ended here and not left to the destructor.
void RepositoryModel::retire() {
    stopWatching();
    m_isRetired = true;
    // A change the user asked for runs to its end first: git stopped halfway through a checkout or
    // a merge leaves the work tree half written. Its last operation's work ends the rest.
    if (m_operationsWorking == 0)
        endChildren();
}

void RepositoryModel::endChildren() {
    // The history loads' runs and the launch's load end with it too.
    m_lifetime->cancel();
}

// No QObject parent is passed: the shared pointer is the owner, and a parent would delete the
// model a second time.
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
    if (!assign(m_commits, value))
        return;
    // Rebuilt before the signal, because a listener may call listedCommit() straight away and must
    // not get a position in the old list.
    indexCommits();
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
    // Compared before the moves below, while both lists still hold their contents.
    const bool graphChanged = m_graph != graph;
    m_commits = std::move(commits);
    indexCommits();
    m_graph = std::move(graph);
    m_historyItems = std::move(items);
    emit this->commitsChanged();
    // The commits are known to differ here, but a different history can still draw the same graph,
    // and then views of the graph need not repaint.
    if (graphChanged)
        emit this->graphChanged();
    emit historyItemsChanged();
}
void RepositoryModel::indexCommits() {
    m_commitIndexes.clear();
    m_commitIndexes.reserve(m_commits.size());
    // The index stores positions, not commits, so it is valid for exactly this m_commits. Should a
    // hash occur twice, the later position wins.
    for (qsizetype i = 0; i < m_commits.size(); ++i)
        m_commitIndexes.insert(m_commits.at(i).hash, i);
}
// The pointer leads into m_commits and must not be kept across a change of the history. A hash
// outside the loaded history gives null.
const Commit* RepositoryModel::listedCommit(const QString& hash) const {
    const auto found = m_commitIndexes.constFind(hash);
    return found == m_commitIndexes.cend() ? nullptr : &m_commits.at(*found);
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
    // Leaves before a blank operation is built, so that setting the current state again keeps its
    // details, such as the branch being rebased. A real change drops them: going from Rebasing to
    // None also empties rebaseHeadName and rebaseOnto.
    if (value == m_operation.state)
        return;
    OperationInProgress operation;
    operation.state = value;
    setOperation(operation);
}
void RepositoryModel::setOperation(const OperationInProgress& value) {
    // Has to be read before assign() overwrites the old state. When a rebase of one branch gives
    // way to a rebase of another, the state stays Rebasing, so operationChanged is emitted without
    // operationStateChanged.
    const bool kindChanged = value.state != m_operation.state;
    if (!assign(m_operation, value))
        return;
    if (kindChanged)
        emit operationStateChanged();
    emit operationChanged();
}
void RepositoryModel::setSidebarSelection(const std::optional<SidebarSelection>& value) {
    if (assign(m_sidebarSelection, value))
        emit sidebarSelectionChanged();
}
// The hash is not checked against the loaded commits, so a selection can outlast a history that no
// longer lists it.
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
// Goes round assign(), which needs an equality the sheet does not have; clearing a sheet that is
// already empty notifies as well.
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
    // Comes last, so listeners find the subject and body already taken back.
    emit isAmendingChanged();
}
void RepositoryModel::takeBackFilledMessage(std::optional<FilledMessage>& filled) {
    if (!filled)
        return;
    // Emptied before the setters emit, so a listener that gets here again finds nothing left to
    // take back. Subject and body are then judged separately: if "Fix typo" was filled in and the
    // user made it "Fix typos", the subject stays while an untouched body is cleared.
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
// Stores and announces the filter; the pull requests already held are not touched here.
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
    // Also the answer while no branches are loaded, so callers have to cope with there being no
    // current branch.
    return std::nullopt;
}

std::optional<WorkingCopyItem> RepositoryModel::selectedWorkingCopyItem() const {
    if (!m_selectedWorkingCopyItemID)
        return std::nullopt;
    // Searched anew on each call, so an id whose item has left the list after a refresh gives
    // nothing instead of an outdated item.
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

int RepositoryModel::conflictCount() const {
    int count = 0;
    // Goes by status and ignores the area, unlike stagedCount(), so the two counts are not shares
    // of one total.
    for (const WorkingCopyItem& item : m_workingCopy)
        if (item.status == ChangeStatus::Unmerged)
            ++count;
    return count;
}

std::optional<QString> RepositoryModel::preferredRemote() const {
    // The name has to match exactly. Remotes "fork" and "origin" give "origin", "upstream" and
    // "fork" give "upstream" as the first listed, and an empty list gives none.
    if (m_remotes.contains(u"origin"_s))
        return u"origin"_s;
    if (!m_remotes.isEmpty())
        return m_remotes.first();
    return std::nullopt;
}
