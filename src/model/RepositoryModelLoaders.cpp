#include "git/ExitCodes.h"
#include "git/GitParser.h"
#include "github/GitHubAccountModel.h"
#include "model/RepositoryModel.h"

#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QScopeGuard>
#include <utility>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Loaders

QCoro::Task<> RepositoryModel::loadRefs() {
    auto self = shared_from_this();
    co_await untilRefFilesNoted();
    std::optional<GitParser::Refs> refs;
    try {
        const QStringList gitArguments{
            u"for-each-ref"_s, u"--format=%(HEAD)%09%(refname)%09%(upstream:short)%09%(upstream:track)"_s,
            u"refs/heads"_s, u"refs/remotes"_s, u"refs/tags"_s};
        const QString output = co_await m_git.run(gitArguments, std::nullopt, ExitCodes::onlyZero);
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
            // The full name: the short form turns a branch that shares a tag's name into "heads/…".
            const QStringList gitArguments{u"symbolic-ref"_s, u"-q"_s, u"HEAD"_s};
            const QString output = co_await m_git.run(gitArguments, std::nullopt, ExitCodes::zeroOrOne);
            const QString fullName = output.trimmed();
            const QString name = GitRef::localBranchName(fullName).value_or(fullName);
            if (!name.isEmpty() && !currentBranch())
                unborn = name;
        } catch (...) {
        }
    }
    setUnbornBranchName(unborn);

    QStringList remotes;
    try {
        const QStringList gitArguments{u"remote"_s};
        const QString output = co_await m_git.run(gitArguments, std::nullopt, ExitCodes::onlyZero);
        remotes = output.split(u'\n', Qt::SkipEmptyParts);
    } catch (...) {
        remotes.clear();
    }
    setRemotes(remotes);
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
    // Nothing in the work tree, the index or the state files is noted: read them once the
    // watch is up, so that a change after the read is seen by the watch.
    if (const QFuture<void> watching = m_watchIsUp; watching.isValid() && !watching.isFinished())
        co_await watching;
    const quint64 generation = ++m_workingCopyGeneration;
    QList<WorkingCopyItem> items;
    try {
        const QStringList gitArguments{u"status"_s, u"--porcelain=v1"_s, u"-z"_s, u"--untracked-files=all"_s};
        // Lossless: every operation on an item hands its path back to git byte for byte.
        const QString output = co_await m_git.runPaths(gitArguments, std::nullopt, ExitCodes::onlyZero);
        items = GitParser::parseStatus(output);
    } catch (...) {
        items.clear();
    }
    // A status read before a newer load's would show changes that are gone.
    if (generation != m_workingCopyGeneration)
        co_return;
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
        output = co_await m_git.run(gitArguments, std::nullopt, ExitCodes::onlyZero);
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
    const auto contents = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    };
    const bool mergeHead = exists(0), rebaseMerge = exists(1), rebaseApply = exists(2),
               cherryPickHead = exists(3), revertHead = exists(4);

    OperationInProgress& operation = files.operation;
    if (rebaseMerge || rebaseApply) {
        operation.state = RepositoryOperationState::Rebasing;
        const QDir folder(paths[rebaseMerge ? 1 : 2]);
        // git am keeps its session in rebase-apply as well, marked by this file.
        operation.isApplyingMailbox = !rebaseMerge && QFileInfo::exists(folder.filePath(u"applying"_s));
        if (!operation.isApplyingMailbox) {
            operation.rebaseBackend = rebaseMerge ? u"merge"_s : u"apply"_s;
            operation.rebaseHeadName = contents(folder.filePath(u"head-name"_s));
            operation.rebaseOnto = contents(folder.filePath(u"onto"_s));
        }
    } else if (mergeHead) {
        operation.state = RepositoryOperationState::Merging;
        operation.head = contents(paths[0]);
    } else if (cherryPickHead) {
        operation.state = RepositoryOperationState::CherryPicking;
        operation.head = contents(paths[3]);
    } else if (revertHead) {
        operation.state = RepositoryOperationState::Reverting;
        operation.head = contents(paths[4]);
    }
    if (exists(5))
        files.mergeMessagePath = paths[5];
    co_return files;
}

QCoro::Task<> RepositoryModel::loadOperationState() {
    auto self = shared_from_this();
    const OperationFiles files = co_await readOperationFiles();
    const OperationInProgress& operation = files.operation;
    const RepositoryOperationState state = operation.state;

    // The prepared message belongs to the operation it was prepared for: once that one is gone
    // (aborted, finished outside the program, or replaced by another) it must not go out with
    // the next, unrelated commit.
    if (m_operationMessage && m_operationMessageOwner != operation)
        takeBackFilledMessage(m_operationMessage);
    const bool prefill =
        operation != m_operation &&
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
            m_operationMessageOwner = operation;
        }
    }
    setOperation(operation);
}

QCoro::Task<> RepositoryModel::loadStashes() {
    auto self = shared_from_this();
    co_await untilRefFilesNoted();
    const quint64 generation = ++m_stashGeneration;
    QList<Stash> stashes;
    try {
        const QStringList gitArguments =
            QStringList{u"stash"_s, u"list"_s} + GitParser::stashFormatArguments();
        const QString output = co_await m_git.run(gitArguments, std::nullopt, ExitCodes::onlyZero);
        stashes = GitParser::parseStashes(output);
    } catch (...) {
        stashes.clear();
    }
    // An older list that arrives late would bring back a stash dropped since.
    if (generation != m_stashGeneration)
        co_return;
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
    else if (list)
        emit gitHubAnswered();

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
