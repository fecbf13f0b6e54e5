/*
 * Runs the GitHub command line tool to list, show and change pull requests, and works out defaults
 * for a new one. List loads that ask for the same thing share a single process, kept in
 * m_pullRequestListRun until it is replaced or forgotten. Commands that change something go
 * through performOperation, which turns a thrown error into the operation error. After a merge, a
 * close or a successful creation the shared run is dropped first and the list loaded after it, so
 * the new list is asked for after the change.
 */
#include "git/ExitCodes.h"
#include "github/GitHubAccountModel.h"
#include "model/OperationWork.h"
#include "model/RepositoryModel.h"
#include "platform/CancellationToken.h"

#include <QPromise>

using namespace Qt::StringLiterals;

namespace {

const QString detailFields =
    u"number,title,state,isDraft,author,headRefName,baseRefName,createdAt,updatedAt,url,labels,"
    u"reviewDecision,body,"
    u"comments,reviews,files,commits,statusCheckRollup,mergeable,additions,deletions,changedFiles"_s;

// Every pull-request step starts here; in an operation it runs inside the pattern, so the
// message becomes the operation's error.
GitHubCLI requireGitHub(const std::optional<GitHubCLI>& gitHub) {
    if (!gitHub)
        throw GitError(RepositoryModel::missingGitHubCLIMessage);
    return *gitHub;
}

// Runs one `gh pr list` for every load that shares it; each awaits the promise's future.
QCoro::Task<> answerPullRequestList(GitHubCLI cli, QStringList arguments,
                                    std::shared_ptr<CancellationToken> cancellation,
                                    std::shared_ptr<QPromise<QList<PullRequest>>> promise) {
    try {
        QList<PullRequest> list = co_await RepositoryModel::runJSON<QList<PullRequest>>(
            cli, arguments, &decodePullRequestList, cancellation);
        promise->addResult(std::move(list));
    } catch (...) {
        // Nothing awaits this coroutine, so a failure has to travel through the promise, whose
        // future rethrows it in each waiting load.
        promise->setException(std::current_exception());
    }
    // Needed after success and failure alike: waiting loads resume on it, and a run counts as
    // shareable only while its answer is unfinished.
    promise->finish();
}

} // namespace

struct RepositoryModel::PullRequestListRun {
    // The key for sharing. It contains the filter's state, so loads for different filters never
    // get each other's answer.
    QStringList arguments;
    QFuture<QList<PullRequest>> answer;
    std::shared_ptr<CancellationToken> cancellation;
};

// Two loads with equal arguments get the same future while the first is running; a third one after
// it has finished starts a new process, so this is no cache of old lists.
QFuture<QList<PullRequest>> RepositoryModel::pullRequestListAnswer(const QStringList& arguments) {
    // Selecting Pull Requests makes the window and the list view load at once: one run serves both.
    if (m_pullRequestListRun && m_pullRequestListRun->arguments == arguments &&
        !m_pullRequestListRun->answer.isFinished())
        return m_pullRequestListRun->answer;
    // A different list still being asked for belongs to older loads, which lose anyway.
    forgetPullRequestListRun();
    auto promise = std::make_shared<QPromise<QList<PullRequest>>>();
    promise->start();
    auto run = std::make_shared<PullRequestListRun>(
        PullRequestListRun{arguments, promise->future(), std::make_shared<CancellationToken>()});
    m_pullRequestListRun = run;
    // The returned task is dropped and the coroutine carries on by itself. It takes its parameters
    // by value and shares the token and promise, so it needs nothing from this call's stack.
    answerPullRequestList(requireGitHub(gitHub()), arguments, run->cancellation, promise);
    return run->answer;
}

// Cancels only a run still in progress, but clears the record either way, so the next request
// starts afresh even with equal arguments. Loads waiting on the dropped run hold its future
// themselves, and loadPullRequests discards their result once a newer load has raised the
// generation.
void RepositoryModel::forgetPullRequestListRun() {
    if (m_pullRequestListRun && !m_pullRequestListRun->answer.isFinished())
        m_pullRequestListRun->cancellation->cancel();
    m_pullRequestListRun.reset();
}

// Reads without performOperation, so errors go to the caller and no operation error is set here.
QCoro::Task<PullRequestDetail>
RepositoryModel::loadPullRequestDetail(qint64 number, std::shared_ptr<CancellationToken> cancellation) {
    auto self = shared_from_this();
    const GitHubCLI cli = requireGitHub(gitHub());
    const QStringList arguments{u"pr"_s, u"view"_s, QString::number(number), u"--json"_s, detailFields};
    try {
        PullRequestDetail detail =
            co_await runJSON<PullRequestDetail>(cli, arguments, &decodePullRequestDetail, cancellation);
        emit gitHubAnswered();
        co_return detail;
    } catch (const GitError& error) {
        if (GitHubAccountModel::isAuthenticationFailure(error.message()))
            emit gitHubAuthenticationFailed();
        // The signal comes in addition to the error: the caller still has to handle the failure.
        throw;
    }
}

QCoro::Task<> RepositoryModel::checkoutPullRequest(qint64 number) {
    auto self = shared_from_this();
    const QStringList arguments{u"pr"_s, u"checkout"_s, QString::number(number)};
    // A coroutine lambda keeps its captures in the closure, not in its own frame. The closure must
    // therefore outlive the run, which holds because performOperation takes the work by value;
    // self keeps the captured this alive.
    const OperationWork work = [this, arguments]() -> QCoro::Task<> {
        const GitHubCLI cli = requireGitHub(gitHub());
        co_await cli.run(arguments, std::nullopt, ExitCodes::onlyZero);
    };
    co_await performOperation(u"Checking out pull request…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::mergePullRequest(qint64 number, PullRequestMergeMethod method,
                                                bool deleteBranch) {
    auto self = shared_from_this();
    // The method's raw value doubles as the option name, so each value must spell an option that
    // gh pr merge accepts.
    QStringList arguments{u"pr"_s, u"merge"_s, QString::number(number), u"--"_s + rawValue(method)};
    if (deleteBranch)
        arguments << u"--delete-branch"_s;
    const OperationWork work = [this, arguments]() -> QCoro::Task<> {
        const GitHubCLI cli = requireGitHub(gitHub());
        co_await cli.run(arguments, std::nullopt, ExitCodes::onlyZero);
    };
    co_await performOperation(u"Merging pull request…"_s, Reloads::All, work);
    // The list changed on GitHub: a run started before it must not answer for it.
    forgetPullRequestListRun();
    co_await loadPullRequests();
}

QCoro::Task<> RepositoryModel::closePullRequest(qint64 number) {
    auto self = shared_from_this();
    const QStringList arguments{u"pr"_s, u"close"_s, QString::number(number)};
    const OperationWork work = [this, arguments]() -> QCoro::Task<> {
        const GitHubCLI cli = requireGitHub(gitHub());
        co_await cli.run(arguments, std::nullopt, ExitCodes::onlyZero);
    };
    // Closing changes nothing in the local repository, so no git reload follows. The result is
    // ignored, and the list is loaded again even if closing failed.
    co_await performOperation(std::nullopt, Reloads::None, work);
    // The list changed on GitHub: a run started before it must not answer for it.
    forgetPullRequestListRun();
    co_await loadPullRequests();
}

QCoro::Task<bool> RepositoryModel::commentOnPullRequest(qint64 number, QString body) {
    auto self = shared_from_this();
    // The "-" makes gh read the text from standard input, which keeps a long body clear of
    // command-line length limits.
    const QStringList arguments{u"pr"_s, u"comment"_s, QString::number(number), u"--body-file"_s, u"-"_s};
    const QByteArray input = body.toUtf8();
    const OperationWork work = [this, arguments, input]() -> QCoro::Task<> {
        const GitHubCLI cli = requireGitHub(gitHub());
        co_await cli.run(arguments, input, ExitCodes::onlyZero);
    };
    co_return co_await performOperation(std::nullopt, Reloads::None, work);
}

QCoro::Task<> RepositoryModel::createPullRequest(QString title, QString body, QString base, bool draft) {
    auto self = shared_from_this();
    const std::optional<SidebarRef> branch = currentBranch();
    if (!branch) {
        // No operation has started yet, so the error is set directly.
        setOperationError(u"Check out a branch before creating a pull request."_s);
        co_return;
    }
    QStringList arguments{u"pr"_s, u"create"_s, u"--title"_s, title,       u"--body-file"_s,
                          u"-"_s,  u"--base"_s, base,         u"--head"_s, branch->ref.name};
    if (draft)
        arguments << u"--draft"_s;
    // A live upstream that already has every commit needs no push.
    const bool needsPush = branch->upstream.isEmpty() || branch->isUpstreamGone || branch->ahead >= 1;
    const QByteArray input = body.toUtf8();
    const OperationWork work = [this, arguments, input, needsPush]() -> QCoro::Task<> {
        const GitHubCLI cli = requireGitHub(gitHub());
        // The push comes first because GitHub needs the head branch and its commits. If it fails,
        // the exception skips the creation.
        if (needsPush) {
            const QStringList push = pushArguments(false);
            co_await git().run(push, std::nullopt, ExitCodes::onlyZero);
        }
        co_await cli.run(arguments, input, ExitCodes::onlyZero);
    };
    const bool created = co_await performOperation(u"Creating pull request…"_s, Reloads::All, work);
    if (!created)
        co_return;
    // Set before the final load, which builds its arguments from the filter.
    setPullRequestFilter(PullRequestFilter::Open);
    setSidebarSelection(SidebarSelection::pullRequests());
    forgetPullRequestListRun();
    co_await loadPullRequests();
}

// Strips only the prefix, so "refs/remotes/origin/release/2" gives "release/2". If the remote's
// HEAD can't be read, head stays empty and the known branch names decide instead, with "main" as
// the last resort.
QCoro::Task<QString> RepositoryModel::defaultBaseBranch() {
    auto self = shared_from_this();
    const QString remote = preferredRemote().value_or(u"origin"_s);
    // The full name: --short would read "remotes/origin/main" when a local branch is named "origin/main".
    const QString prefix = u"refs/remotes/"_s + remote + QLatin1Char('/');
    const QStringList arguments{u"symbolic-ref"_s, prefix + u"HEAD"_s};
    QString head;
    try {
        head = (co_await git().run(arguments, std::nullopt, ExitCodes::onlyZero)).trimmed();
    } catch (const GitError&) {
        head.clear();
    }
    if (head.startsWith(prefix))
        co_return head.mid(prefix.size());

    const QStringList names = remoteBranchNames();
    for (const QString& candidate : {u"main"_s, u"master"_s, u"develop"_s})
        if (names.contains(candidate))
            co_return candidate;
    co_return names.isEmpty() ? u"main"_s : names.first();
}

QStringList RepositoryModel::remoteBranchNames() const {
    // The trailing slash keeps "origin2/main" out of the branches of "origin".
    const QString prefix = preferredRemote().value_or(u"origin"_s) + QLatin1Char('/');
    QStringList names;
    for (const SidebarRef& branch : remoteBranches())
        if (branch.ref.name.startsWith(prefix))
            names.append(branch.ref.name.mid(prefix.size()));
    return names;
}

QCoro::Task<QString> RepositoryModel::lastCommitSubject() {
    auto self = shared_from_this();
    const QStringList arguments{u"log"_s, u"-1"_s, u"--format=%s"_s};
    QString subject;
    try {
        subject = (co_await git().run(arguments, std::nullopt, ExitCodes::onlyZero)).trimmed();
    } catch (const GitError&) {
        // A repository without commits makes git log fail; the caller then gets an empty subject,
        // not an error.
        subject.clear();
    }
    co_return subject;
}
