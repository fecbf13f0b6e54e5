#pragma once

#include "git/ExitCodes.h"
#include "git/GitClient.h"
#include "git/GitError.h"
#include "git/GitHubCLI.h"
#include "git/GitTypes.h"
#include "git/HistoryLoadAhead.h"
#include "github/PullRequest.h"
#include "model/ModelTypes.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

class CancellationToken;
class FileWatcher;

// The observable state of one open repository and every load and operation on it.
//
// Lives on the main thread and is always owned through std::shared_ptr (create it with
// RepositoryModel::create or std::make_shared): a running task holds the model with
// shared_from_this() across its suspensions; the file-event handler, the auto-refresh and
// confirmation actions hold it weakly.
//
// Each property has a ...Changed signal. A setter notifies only on a real change, except
// historyItems, activeSheet and pendingConfirmation (every assignment) and the increment of
// workingCopyRevision (always).
//
// The history (commits, graph, historyItems) is assigned as one change: a load stores all three
// lists, then emits commitsChanged and graphChanged (each only when its list changed) and
// historyItemsChanged last, on every load. Whichever of the three signals fires, the three lists
// already agree (one graph row per commit, every commit row's index within commits). Views of
// the history listen to historyItemsChanged.
class RepositoryModel : public QObject, public std::enable_shared_from_this<RepositoryModel> {
    Q_OBJECT

    Q_PROPERTY(QString url READ url CONSTANT)
    Q_PROPERTY(QList<Commit> commits READ commits WRITE setCommits NOTIFY commitsChanged)
    Q_PROPERTY(QList<GraphRow> graph READ graph WRITE setGraph NOTIFY graphChanged)
    Q_PROPERTY(
        QList<HistoryItem> historyItems READ historyItems WRITE setHistoryItems NOTIFY historyItemsChanged)
    Q_PROPERTY(int maxLaneCount READ maxLaneCount WRITE setMaxLaneCount NOTIFY maxLaneCountChanged)
    Q_PROPERTY(bool isHistoryTruncated READ isHistoryTruncated WRITE setIsHistoryTruncated NOTIFY
                   isHistoryTruncatedChanged)
    Q_PROPERTY(
        bool isLoadingHistory READ isLoadingHistory WRITE setIsLoadingHistory NOTIFY isLoadingHistoryChanged)
    Q_PROPERTY(std::optional<QString> historyError READ historyError WRITE setHistoryError NOTIFY
                   historyErrorChanged)
    Q_PROPERTY(int historyLimit READ historyLimit CONSTANT)
    Q_PROPERTY(std::optional<QString> loadedScopeKey READ loadedScopeKey WRITE setLoadedScopeKey NOTIFY
                   loadedScopeKeyChanged)
    Q_PROPERTY(
        QList<SidebarRef> localBranches READ localBranches WRITE setLocalBranches NOTIFY localBranchesChanged)
    Q_PROPERTY(QList<SidebarRef> remoteBranches READ remoteBranches WRITE setRemoteBranches NOTIFY
                   remoteBranchesChanged)
    Q_PROPERTY(QList<SidebarRef> tags READ tags WRITE setTags NOTIFY tagsChanged)
    Q_PROPERTY(QList<Stash> stashes READ stashes WRITE setStashes NOTIFY stashesChanged)
    Q_PROPERTY(
        QList<WorkingCopyItem> workingCopy READ workingCopy WRITE setWorkingCopy NOTIFY workingCopyChanged)
    Q_PROPERTY(QStringList remotes READ remotes WRITE setRemotes NOTIFY remotesChanged)
    Q_PROPERTY(std::optional<QString> unbornBranchName READ unbornBranchName WRITE setUnbornBranchName NOTIFY
                   unbornBranchNameChanged)
    Q_PROPERTY(RepositoryOperationState operationState READ operationState WRITE setOperationState NOTIFY
                   operationStateChanged)
    Q_PROPERTY(OperationInProgress operation READ operation WRITE setOperation NOTIFY operationChanged)
    Q_PROPERTY(std::optional<SidebarSelection> sidebarSelection READ sidebarSelection WRITE
                   setSidebarSelection NOTIFY sidebarSelectionChanged)
    Q_PROPERTY(std::optional<QString> selectedCommitHash READ selectedCommitHash WRITE setSelectedCommitHash
                   NOTIFY selectedCommitHashChanged)
    Q_PROPERTY(std::optional<QString> selectedWorkingCopyItemID READ selectedWorkingCopyItemID WRITE
                   setSelectedWorkingCopyItemID NOTIFY selectedWorkingCopyItemIDChanged)
    Q_PROPERTY(std::optional<QString> selectedStashHash READ selectedStashHash WRITE setSelectedStashHash
                   NOTIFY selectedStashHashChanged)
    Q_PROPERTY(std::optional<QString> activity READ activity WRITE setActivity NOTIFY activityChanged)
    Q_PROPERTY(std::optional<QString> operationError READ operationError WRITE setOperationError NOTIFY
                   operationErrorChanged)
    Q_PROPERTY(std::optional<QString> fileWatchingNotice READ fileWatchingNotice WRITE setFileWatchingNotice
                   NOTIFY fileWatchingNoticeChanged)
    Q_PROPERTY(std::optional<RepositorySheet> activeSheet READ activeSheet WRITE setActiveSheet NOTIFY
                   activeSheetChanged)
    Q_PROPERTY(std::optional<PendingConfirmation> pendingConfirmation READ pendingConfirmation WRITE
                   setPendingConfirmation NOTIFY pendingConfirmationChanged)
    Q_PROPERTY(QString commitSubject READ commitSubject WRITE setCommitSubject NOTIFY commitSubjectChanged)
    Q_PROPERTY(QString commitBody READ commitBody WRITE setCommitBody NOTIFY commitBodyChanged)
    Q_PROPERTY(bool isAmending READ isAmending WRITE setIsAmending NOTIFY isAmendingChanged)
    Q_PROPERTY(
        QList<PullRequest> pullRequests READ pullRequests WRITE setPullRequests NOTIFY pullRequestsChanged)
    Q_PROPERTY(PullRequestFilter pullRequestFilter READ pullRequestFilter WRITE setPullRequestFilter NOTIFY
                   pullRequestFilterChanged)
    Q_PROPERTY(std::optional<qint64> selectedPullRequestNumber READ selectedPullRequestNumber WRITE
                   setSelectedPullRequestNumber NOTIFY selectedPullRequestNumberChanged)
    Q_PROPERTY(std::optional<QString> pullRequestError READ pullRequestError WRITE setPullRequestError NOTIFY
                   pullRequestErrorChanged)
    Q_PROPERTY(bool isLoadingPullRequests READ isLoadingPullRequests WRITE setIsLoadingPullRequests NOTIFY
                   isLoadingPullRequestsChanged)
    Q_PROPERTY(qint64 workingCopyRevision READ workingCopyRevision NOTIFY workingCopyRevisionChanged)

    // Derived values, re-read when their source notifies.
    Q_PROPERTY(std::optional<SidebarRef> currentBranch READ currentBranch NOTIFY localBranchesChanged)
    Q_PROPERTY(int stagedCount READ stagedCount NOTIFY workingCopyChanged)
    Q_PROPERTY(int conflictCount READ conflictCount NOTIFY workingCopyChanged)
    Q_PROPERTY(std::optional<QString> preferredRemote READ preferredRemote NOTIFY remotesChanged)

public:
    // The reloads an operation runs after its work.
    enum class Reloads { All, WorkingCopy, None };

    // Scope key of a history load over all refs.
    static const QString allRefsScopeKey; // "*all*"
    // The message when no gh executable was found.
    static const QString missingGitHubCLIMessage;
    static constexpr int defaultHistoryLimit = 5000;
    // The history load's log command for the selection's scope, with HEAD in the all-refs scope
    // unless withHead is false.
    static QStringList historyArguments(const std::optional<SidebarSelection>& selection, int limit,
                                        bool withHead = true);
    static constexpr double fileEventLatency = 0.3;               // seconds
    static constexpr std::chrono::milliseconds refreshDelay{400}; // after the first batch
    static constexpr std::chrono::milliseconds operationQuietPeriod{
        1000}; // events ignored after an operation

    using Clock = std::chrono::steady_clock;

    // Locates gh in its fixed folders. Runs nothing else.
    explicit RepositoryModel(QString url, QObject* parent = nullptr);
    // With a given gh executable (none: no GitHub CLI), for callers that locate it themselves.
    RepositoryModel(QString url, std::optional<QString> gitHubExecutable, QObject* parent = nullptr);
    ~RepositoryModel() override;

    static std::shared_ptr<RepositoryModel> create(QString url);
    static std::shared_ptr<RepositoryModel> create(QString url, std::optional<QString> gitHubExecutable);

    // --- constants ---
    const QString& url() const { return m_url; }
    const GitClient& git() const { return m_git; }
    const std::optional<GitHubCLI>& gitHub() const { return m_gitHub; }
    int historyLimit() const { return m_historyLimit; }

    // --- observed state ---
    const QList<Commit>& commits() const { return m_commits; }
    // The commit of `commits` with that hash, or null; found by its hash, not by walking the list.
    const Commit* listedCommit(const QString& hash) const;
    const QList<GraphRow>& graph() const { return m_graph; }
    const QList<HistoryItem>& historyItems() const { return m_historyItems; }
    int maxLaneCount() const { return m_maxLaneCount; }
    // While a history loads into empty lists: its first rows, read before git has finished, for
    // the history list to show early. None otherwise; the lists above stay as the load leaves them.
    // A load for another scope takes it back as it starts (historyPreviewChanged, with none).
    const std::optional<GitClient::History>& historyPreview() const { return m_historyPreview; }
    bool isHistoryTruncated() const { return m_isHistoryTruncated; }
    bool isLoadingHistory() const { return m_isLoadingHistory; }
    const std::optional<QString>& historyError() const { return m_historyError; }
    const std::optional<QString>& loadedScopeKey() const { return m_loadedScopeKey; }
    const QList<SidebarRef>& localBranches() const { return m_localBranches; }
    const QList<SidebarRef>& remoteBranches() const { return m_remoteBranches; }
    const QList<SidebarRef>& tags() const { return m_tags; }
    const QList<Stash>& stashes() const { return m_stashes; }
    const QList<WorkingCopyItem>& workingCopy() const { return m_workingCopy; }
    const QStringList& remotes() const { return m_remotes; }
    // The branch HEAD names while it has no commit yet (a new repository), which no ref lists;
    // none when HEAD is a listed branch or detached.
    const std::optional<QString>& unbornBranchName() const { return m_unbornBranchName; }
    // The kind of the operation in progress, and the operation itself (kind and what identifies it).
    RepositoryOperationState operationState() const { return m_operation.state; }
    const OperationInProgress& operation() const { return m_operation; }
    const std::optional<SidebarSelection>& sidebarSelection() const { return m_sidebarSelection; }
    const std::optional<QString>& selectedCommitHash() const { return m_selectedCommitHash; }
    const std::optional<QString>& selectedWorkingCopyItemID() const { return m_selectedWorkingCopyItemID; }
    const std::optional<QString>& selectedStashHash() const { return m_selectedStashHash; }
    const std::optional<QString>& activity() const { return m_activity; }
    const std::optional<QString>& operationError() const { return m_operationError; }
    // Set once per model when the system's watch limit leaves folders to rescans; the window shows
    // it and clears it.
    const std::optional<QString>& fileWatchingNotice() const { return m_fileWatchingNotice; }
    const std::optional<RepositorySheet>& activeSheet() const { return m_activeSheet; }
    const std::optional<PendingConfirmation>& pendingConfirmation() const { return m_pendingConfirmation; }
    const QString& commitSubject() const { return m_commitSubject; }
    const QString& commitBody() const { return m_commitBody; }
    bool isAmending() const { return m_isAmending; }
    const QList<PullRequest>& pullRequests() const { return m_pullRequests; }
    PullRequestFilter pullRequestFilter() const { return m_pullRequestFilter; }
    const std::optional<qint64>& selectedPullRequestNumber() const { return m_selectedPullRequestNumber; }
    const std::optional<QString>& pullRequestError() const { return m_pullRequestError; }
    bool isLoadingPullRequests() const { return m_isLoadingPullRequests; }
    qint64 workingCopyRevision() const { return m_workingCopyRevision; }

    void setCommits(const QList<Commit>& value);
    void setGraph(const QList<GraphRow>& value);
    void setHistoryItems(const QList<HistoryItem>& value); // notifies on every assignment
    void setMaxLaneCount(int value);
    void setIsHistoryTruncated(bool value);
    void setIsLoadingHistory(bool value);
    void setHistoryError(const std::optional<QString>& value);
    void setLoadedScopeKey(const std::optional<QString>& value);
    void setLocalBranches(const QList<SidebarRef>& value);
    void setRemoteBranches(const QList<SidebarRef>& value);
    void setTags(const QList<SidebarRef>& value);
    void setStashes(const QList<Stash>& value);
    void setWorkingCopy(const QList<WorkingCopyItem>& value);
    void setRemotes(const QStringList& value);
    void setUnbornBranchName(const std::optional<QString>& value);
    // An operation of that kind, nothing more known of it; a change of kind only.
    void setOperationState(RepositoryOperationState value);
    // Notifies operationChanged on any change, and operationStateChanged when the kind changes.
    void setOperation(const OperationInProgress& value);
    void setSidebarSelection(const std::optional<SidebarSelection>& value);
    void setSelectedCommitHash(const std::optional<QString>& value);
    void setSelectedWorkingCopyItemID(const std::optional<QString>& value);
    void setSelectedStashHash(const std::optional<QString>& value);
    void setActivity(const std::optional<QString>& value);
    void setOperationError(const std::optional<QString>& value);
    void setFileWatchingNotice(const std::optional<QString>& value);
    void setActiveSheet(const std::optional<RepositorySheet>& value);             // every assignment
    void setPendingConfirmation(const std::optional<PendingConfirmation>& value); // every assignment
    void setCommitSubject(const QString& value);
    void setCommitBody(const QString& value);
    void setIsAmending(bool value);
    void setPullRequests(const QList<PullRequest>& value);
    void setPullRequestFilter(PullRequestFilter value);
    void setSelectedPullRequestNumber(const std::optional<qint64>& value);
    void setPullRequestError(const std::optional<QString>& value);
    void setIsLoadingPullRequests(bool value);

    // --- derived ---
    // The first local branch marked current; none on a detached or unborn HEAD.
    std::optional<SidebarRef> currentBranch() const;
    std::optional<WorkingCopyItem> selectedWorkingCopyItem() const;
    int stagedCount() const;
    // The paths still unmerged: git refuses any commit while one is left.
    int conflictCount() const;
    // "origin" when present, else the first remote, else none.
    std::optional<QString> preferredRemote() const;
    // A commit may be started now: a subject, something to commit (staged, amending or merging),
    // no conflict left and no operation with a progress text running.
    bool canCommit() const;

    // --- loaders: never throw, report failures in their own fields ---
    QCoro::Task<> loadRefs();
    QCoro::Task<> loadHistory();
    // A history load started before the model was made: its first history load adopts it when it
    // is that very load and read the repository as it is now, and ends it otherwise. It ends too
    // when the model retires first.
    void offerHistoryLoadAhead(HistoryLoadAhead load);
    QCoro::Task<> loadWorkingCopy(); // ends with loadOperationState()
    QCoro::Task<> loadOperationState();
    QCoro::Task<> loadStashes();
    QCoro::Task<> loadPullRequests();
    // Refs, history, working copy and stashes, one after another (open, Refresh, operations).
    QCoro::Task<> reloadAll();
    // Loads what the sidebar selection shows (history only when its scope is not loaded yet).
    QCoro::Task<> loadContentForSelection();

    // --- operation pattern ---
    // Shows the progress text (when given), counts the operation, awaits the work, stores a
    // failure's message in operationError, runs the reloads, clears the progress text, uncounts
    // and ignores file events for one more second. Never throws; returns whether the work succeeded.
    QCoro::Task<bool> performOperation(std::optional<QString> activityText, Reloads reloads,
                                       std::function<QCoro::Task<>()> work);
    // Runs git with optional UTF-8 standard input, accepting exit code 0 only; output discarded.
    QCoro::Task<> runGit(QStringList arguments, std::optional<QString> input = std::nullopt);
    // The arguments of a push of the current branch; throws GitError.
    QStringList pushArguments(bool force) const;

    // --- remote operations ---
    QCoro::Task<> fetch();
    QCoro::Task<> pull(PullMode mode);
    QCoro::Task<> push(bool force);
    QCoro::Task<> pushTags();

    // --- history operations ---
    QCoro::Task<> cherryPick(Commit commit);
    QCoro::Task<> revert(Commit commit);
    QCoro::Task<> reset(QString hash, ResetMode mode);
    QCoro::Task<> checkoutCommit(QString hash);
    QCoro::Task<> continueOperation();
    QCoro::Task<> abortOperation();

    // --- branch and tag operations ---
    QCoro::Task<> checkout(SidebarRef ref);
    QCoro::Task<> createBranch(QString name, std::optional<QString> startPoint, bool checkOut);
    QCoro::Task<> deleteBranch(SidebarRef ref, bool force);
    QCoro::Task<> deleteRemoteBranch(SidebarRef ref);
    // The ref goes to git by its full name; texts show its short name.
    QCoro::Task<> merge(GitRef ref);
    QCoro::Task<> rebase(GitRef ref);
    QCoro::Task<> createTag(QString name, QString target, QString message);
    QCoro::Task<> deleteTag(QString name);
    QCoro::Task<> pushTag(QString name);

    // --- stash operations ---
    QCoro::Task<> createStash(QString message, bool includeUntracked);
    QCoro::Task<> applyStash(Stash stash, bool pop);
    QCoro::Task<> dropStash(Stash stash);

    // --- working-copy and commit operations ---
    QCoro::Task<> stage(QList<WorkingCopyItem> items);
    QCoro::Task<> unstage(QList<WorkingCopyItem> items);
    QCoro::Task<> stageAll();
    QCoro::Task<> unstageAll();
    QCoro::Task<> discard(QList<WorkingCopyItem> items);
    // Each item's path, then its original path, first occurrence kept.
    static QStringList uniquePaths(const QList<WorkingCopyItem>& items);
    QCoro::Task<> commit(bool andPush);
    // Fills subject and body from the last commit; applied only while amending is still on and
    // no newer load has started.
    QCoro::Task<> loadAmendMessage();

    // --- pull requests ---
    // Throws GitError. A cancelled token ends the gh child (a view that went away or reloads).
    QCoro::Task<PullRequestDetail>
    loadPullRequestDetail(qint64 number, std::shared_ptr<CancellationToken> cancellation = nullptr);
    QCoro::Task<> checkoutPullRequest(qint64 number);
    QCoro::Task<> mergePullRequest(qint64 number, PullRequestMergeMethod method, bool deleteBranch);
    QCoro::Task<> closePullRequest(qint64 number);
    // True when the comment was posted.
    QCoro::Task<bool> commentOnPullRequest(qint64 number, QString body);
    QCoro::Task<> createPullRequest(QString title, QString body, QString base, bool draft);
    QCoro::Task<QString> defaultBaseBranch();
    QStringList remoteBranchNames() const;
    QCoro::Task<QString> lastCommitSubject();

    // Runs gh (no input, exit code 0) and decodes its standard output off the main thread.
    // A decoder's GitError ("Unexpected response from gh: …") and the run's own failure pass through.
    template<typename T>
    static QCoro::Task<T> runJSON(GitHubCLI cli, QStringList arguments, T (*decode)(const QString&),
                                  std::shared_ptr<CancellationToken> cancellation = nullptr) {
        const QString output =
            co_await cli.run(std::move(arguments), std::nullopt, ExitCodes::onlyZero, cancellation);
        // A named future: GCC 12 destroys a lambda temporary inside co_await twice.
        auto decoding = QtConcurrent::run([output, decode] { return decode(output); });
        co_return co_await decoding;
    }

    // --- detail queries: throw GitError, change no state ---
    QCoro::Task<Commit> loadCommit(QString hash);
    QCoro::Task<QList<FileChange>> loadChanges(Commit commit);
    QCoro::Task<QList<DiffLine>> diff(FileChange change, Commit commit);
    QCoro::Task<QList<DiffLine>> diff(WorkingCopyItem item);
    // The commit holding a stash's untracked files (its third parent, which has no parents of
    // its own): its changes and diffs list those files as added. None for a stash without them.
    static std::optional<Commit> stashUntrackedFiles(const Commit& stash);
    // A file of a commit's tree, by the object id its tree listing gave.
    QCoro::Task<QString> fileContents(QString blob);
    // [first parent, hash], or ["--root", hash] for a root commit.
    static QStringList parentRevisionArguments(const Commit& commit);

    // --- file watching and auto-refresh ---
    // Finds the folders to watch and starts the watcher; silently does nothing when that fails
    // or when the model watches already. Nothing changed before the watch is up goes unseen by
    // the loads begun meanwhile: it first notes how the ref files stand (see RefFilesState),
    // which the loads of refs, history and stashes wait for, and compares them again once the
    // watch is up, a difference reloading those; a working-copy load waits for the watch.
    QCoro::Task<> startWatching();
    // Stops and releases the watcher, cancels the scheduled refresh and clears pending changes.
    void stopWatching();
    // Replaced by another repository, or closed with the window: stops watching and ends the
    // children of every load and query, which then fail at once and start no more, so their tasks
    // let go of the model and it is freed. An operation's git already running is let finish first.
    void retire();
    // Main thread: takes a classified batch unless no watcher runs; drops the kinds that the last
    // operation's reloads covered when the batch's events were read before those reloads began
    // (its epoch, see FileWatcher::mark); keeps the rest for after the operation while one is
    // counted; schedules one refresh.
    void handleFileEvents(RepositoryChanges changes, quint64 epoch);
    // A batch read after every mark: nothing in it has been seen by a reload.
    void handleFileEvents(RepositoryChanges changes);
    // Asks git again which folders it ignores and watches accordingly (the ignore rules changed).
    QCoro::Task<> refreshIgnoredFolders();
    // The message of fileWatchingNotice.
    static const QString watchLimitMessage;
    // Whether a path lies in the work tree outside every Git folder.
    static bool isWorkTreeFolder(const QString& path, const QString& workTree,
                                 const QStringList& gitDirectories);
    // Whether a changed path is one of git's ignore-rule files.
    static bool isIgnoreRulesPath(const QString& path, const QString& workTree,
                                  const QStringList& gitDirectories);

    // Bookkeeping, not observed.
    FileWatcher* fileWatcher() const { return m_fileWatcher.get(); }
    RepositoryChanges pendingChanges() const { return m_pendingChanges; }
    bool hasRefreshTask() const { return m_refreshTask != nullptr; }
    qint64 runningOperations() const { return m_runningOperations; }
    Clock::time_point ignoreFileEventsUntil() const { return m_ignoreFileEventsUntil; }

    // The folders startWatching watches and the Git folders it classifies against, as computed
    // from `git rev-parse --absolute-git-dir --git-common-dir` output; empty work tree when none.
    struct WatchPlan {
        QString workTree;
        QStringList gitDirectories; // all of them, also those inside the work tree
        QStringList watchedFolders; // the work tree, then Git folders outside it
        // Of each Git folder only these subfolders are watched (its own files all are).
        QHash<QString, QSet<QString>> watchedGitSubfolders;
    };
    static WatchPlan watchPlan(const QString& url, const QString& revParseOutput);

signals:
    void commitsChanged();
    void graphChanged();
    void historyItemsChanged();
    void historyPreviewChanged();
    void maxLaneCountChanged();
    void isHistoryTruncatedChanged();
    void isLoadingHistoryChanged();
    void historyErrorChanged();
    void loadedScopeKeyChanged();
    void localBranchesChanged();
    void remoteBranchesChanged();
    void tagsChanged();
    void stashesChanged();
    void workingCopyChanged();
    void remotesChanged();
    void unbornBranchNameChanged();
    void operationStateChanged();
    void operationChanged();
    void sidebarSelectionChanged();
    void selectedCommitHashChanged();
    void selectedWorkingCopyItemIDChanged();
    void selectedStashHashChanged();
    void activityChanged();
    void operationErrorChanged();
    void fileWatchingNoticeChanged();
    void activeSheetChanged();
    void pendingConfirmationChanged();
    void commitSubjectChanged();
    void commitBodyChanged();
    void isAmendingChanged();
    void pullRequestsChanged();
    void pullRequestFilterChanged();
    void selectedPullRequestNumberChanged();
    void pullRequestErrorChanged();
    void isLoadingPullRequestsChanged();
    void workingCopyRevisionChanged();
    // A pull-request load failed because GitHub wants the user to sign in (again): gh's login
    // may have ended outside the program, so the account should be asked anew.
    void gitHubAuthenticationFailed();
    // A pull-request load succeeded: gh is signed in, whatever the account last read.
    void gitHubAnswered();

private:
    struct RefreshTask;
    struct PullRequestListRun;
    // The answer of `gh pr list` with these arguments: the run still going for the same
    // arguments, else a new one (which ends a different one still going).
    QFuture<QList<PullRequest>> pullRequestListAnswer(const QStringList& arguments);
    // Ends a list run still going and keeps no loads sharing it: the next load asks gh anew.
    void forgetPullRequestListRun();

    // What git's state files show at this moment, nothing assigned; none when they cannot be read.
    struct OperationFiles {
        OperationInProgress operation;
        std::optional<QString> mergeMessagePath; // MERGE_MSG, when it exists
    };
    QCoro::Task<OperationFiles> readOperationFiles();
    // Runs the continue or abort form of the operation in progress, provided it is still the
    // one the model shows; otherwise reloads and runs nothing.
    QCoro::Task<> finishOperation(bool continuing);

    // A history load, step by step (see loadHistory). One load as it runs: the scope it reads,
    // its place among the loads, the token that ends its git, and the launch's load when that
    // is this very load.
    struct HistoryLoadRun {
        quint64 generation = 0;
        std::optional<SidebarSelection> selection;
        QString scopeKey;
        std::shared_ptr<CancellationToken> cancellation;
        HistoryLoadAhead ahead;
        bool isRefScope() const { return selection && selection->isRef(); }
    };
    // What a history load read, or why it read nothing.
    struct HistoryRead {
        std::optional<GitClient::History> history;
        QString error;
    };
    struct HistoryTurn;
    // Counts the load as the newest, gives it its token, claims the launch's load when it is
    // this one, and shows that the history loads.
    HistoryLoadRun beginHistoryLoad();
    bool isNewestHistoryLoad(const HistoryLoadRun& run) const;
    // One load runs git at a time: waits until the one before has let go of its child and its
    // output, then holds the turn until it is dropped. None when a newer load replaced this one
    // meanwhile, which then starts nothing.
    QCoro::Task<std::unique_ptr<HistoryTurn>> takeHistoryTurn(const HistoryLoadRun& run);
    // The launch's load read this repository, and nothing has changed since, only when the ref
    // files it noted as it began are those the watch's setup noted before this model's loads.
    QCoro::Task<bool> launchLoadReadsTheRepositoryAsItIs(const HistoryLoadAhead& ahead);
    // Shows the first rows of this load as they come, unless a newer load began.
    GitClient::HistoryPreview historyPreviewReceiver(const HistoryLoadRun& run);
    // The launch's load when the run holds it, else git log run now.
    QCoro::Task<HistoryRead> readHistory(HistoryLoadRun& run);
    // An unborn HEAD (no commit yet on the current branch) is an empty history, not an error:
    // the refs alone are read again. Any other failure stands.
    QCoro::Task<HistoryRead> readHistoryOfUnbornHead(const HistoryLoadRun& run, HistoryRead failed);
    // Assigns what the newest load read and keeps or makes a selection among its commits.
    void showHistory(const HistoryLoadRun& run, HistoryRead read);

    // Until the watch's setup has noted the ref files, which refs, history and stashes are read
    // after (see startWatching); at once when no setup is under way.
    QCoro::Task<> untilRefFilesNoted();

    // Stores the three history lists, then notifies (historyItemsChanged last).
    void assignHistory(QList<Commit> commits, QList<GraphRow> graph, QList<HistoryItem> items);
    // Rebuilds the lookup of listedCommit after m_commits changed.
    void indexCommits();
    void scheduleRefresh();
    RepositoryChanges uncoveredChanges(RepositoryChanges changes, quint64 epoch) const;
    void takeDeferredChanges();
    QCoro::Task<> refreshPendingChanges(std::shared_ptr<RefreshTask> task);
    void cancelRefresh();
    // Ends every child of the model's clients and of the history load.
    void endChildren();

    const QString m_url;
    // Cancelled on retire(): ends every run of the two clients below and of their copies.
    const std::shared_ptr<CancellationToken> m_lifetime;
    const GitClient m_git;
    const int m_historyLimit = defaultHistoryLimit;
    const std::optional<GitHubCLI> m_gitHub;

    QList<Commit> m_commits;
    QHash<QString, qsizetype> m_commitIndexes; // each listed commit's index in m_commits, by hash
    QList<GraphRow> m_graph;
    QList<HistoryItem> m_historyItems;
    std::optional<GitClient::History> m_historyPreview;
    QString m_historyPreviewScopeKey; // the scope of the load that read the preview
    int m_maxLaneCount = 1;
    bool m_isHistoryTruncated = false;
    bool m_isLoadingHistory = false;
    std::optional<QString> m_historyError;
    std::optional<QString> m_loadedScopeKey;
    QList<SidebarRef> m_localBranches;
    QList<SidebarRef> m_remoteBranches;
    QList<SidebarRef> m_tags;
    QList<Stash> m_stashes;
    QList<WorkingCopyItem> m_workingCopy;
    QStringList m_remotes;
    std::optional<QString> m_unbornBranchName;
    OperationInProgress m_operation;
    std::optional<SidebarSelection> m_sidebarSelection = SidebarSelection::history();
    std::optional<QString> m_selectedCommitHash;
    std::optional<QString> m_selectedWorkingCopyItemID;
    std::optional<QString> m_selectedStashHash;
    std::optional<QString> m_activity;
    std::optional<QString> m_operationError;
    std::optional<QString> m_fileWatchingNotice;
    std::optional<RepositorySheet> m_activeSheet;
    std::optional<PendingConfirmation> m_pendingConfirmation;
    QString m_commitSubject;
    QString m_commitBody;
    bool m_isAmending = false;
    // Text the program itself put into the composer (the amended commit's message, Git's
    // prepared message of a merge or cherry-pick), so that it takes back that text when amending
    // or the operation ends, and never what the user typed.
    struct FilledMessage {
        QString subject;
        QString body;
    };
    std::optional<FilledMessage> m_amendMessage;
    std::optional<FilledMessage> m_operationMessage;
    OperationInProgress m_operationMessageOwner; // the operation m_operationMessage was prepared for
    void takeBackFilledMessage(std::optional<FilledMessage>& filled);
    QList<PullRequest> m_pullRequests;
    PullRequestFilter m_pullRequestFilter = PullRequestFilter::Open;
    std::optional<qint64> m_selectedPullRequestNumber;
    std::optional<QString> m_pullRequestError;
    bool m_isLoadingPullRequests = false;
    qint64 m_workingCopyRevision = 0;

    std::unique_ptr<FileWatcher> m_fileWatcher;
    // Of the watch's setup: the ref files as it began, and the watch being up (or not to be).
    QFuture<GitClient::RefFilesNote> m_watchNote;
    QFuture<void> m_watchIsUp;
    RepositoryChanges m_pendingChanges;
    std::shared_ptr<RefreshTask> m_refreshTask;
    QTimer m_refreshTimer;
    qint64 m_runningOperations = 0;
    // Operations whose git work has not ended yet; retire() leaves their children be.
    int m_operationsWorking = 0;
    bool m_isRetired = false;          // retire() was called: the last operation's work ends the children
    bool m_hasStoppedWatching = false; // never watches again
    bool m_hasReportedWatchLimit = false;
    QString m_watchedWorkTree;
    bool m_isQueryingIgnoredFolders = false;
    bool m_ignoredFoldersOutdated = false; // the rules changed again while git was asked
    Clock::time_point m_ignoreFileEventsUntil = Clock::time_point::min();
    // The event-stream epoch at which the last operation's reloads began, and what they reloaded.
    quint64 m_coveredEpoch = 0;
    RepositoryChanges m_coveredChanges;
    // Batches that arrived while operations ran, by epoch.
    QMap<quint64, RepositoryChanges> m_deferredChanges;

    // Only the newest load of a kind assigns its result.
    quint64 m_historyGeneration = 0;
    std::shared_ptr<CancellationToken> m_historyCancellation; // of the newest history load
    HistoryLoadAhead m_historyLoadAhead;                      // offered, until the first history load
    QFuture<void> m_indexWorkEnded;          // finishes when the last file-by-file index write has ended
    QFuture<void> m_historyLoadEnded;        // finishes when the history load that runs git has ended
    QFuture<void> m_workingCopyLoadEnded;    // finishes when the newest working-copy load has ended
    bool m_workingCopyLoadIsCurrent = false; // no operation has begun since that load began
    quint64 m_pullRequestGeneration = 0;
    quint64 m_workingCopyGeneration = 0;
    quint64 m_stashGeneration = 0;
    std::shared_ptr<PullRequestListRun> m_pullRequestListRun; // of the newest list load
    quint64 m_amendMessageGeneration = 0;
};
