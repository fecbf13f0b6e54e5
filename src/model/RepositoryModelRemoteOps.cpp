/*
 * Brings the repository and its remotes together by running git fetch, pull and push as operations
 * of the model. The four coroutines share one path: a work lambda builds the arguments and runs
 * git, and performOperation receives it with a progress text and Reloads::All. Since pushArguments
 * and the remote lookup can throw GitError, they are called inside the work.
 */
#include "git/ExitCodes.h"
#include "model/OperationWork.h"
#include "model/RepositoryModel.h"

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Remote operations

QStringList RepositoryModel::pushArguments(bool force) const {
    const std::optional<SidebarRef> branch = currentBranch();
    if (!branch)
        throw GitError(u"You’re not on a branch. Check out a branch before pushing."_s);
    QStringList arguments{u"push"_s};
    // Unlike a plain force, this lets git refuse when the remote branch is no longer where the
    // remote-tracking ref says.
    if (force)
        arguments << u"--force-with-lease"_s;
    // With a live upstream the result is just "push", and git's own configuration picks the
    // destination. Otherwise both ends are named: main with remote origin gives push
    // --set-upstream --end-of-options origin refs/heads/main.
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
    // The work captures a raw this, so this reference keeps the model alive while the coroutine is
    // suspended.
    auto self = shared_from_this();
    const std::optional<QString> text = u"Fetching…"_s;
    const OperationWork work = [this]() -> QCoro::Task<> {
        const QStringList gitArguments{u"fetch"_s, u"--all"_s, u"--prune"_s};
        co_await m_git.run(gitArguments, std::nullopt, ExitCodes::onlyZero);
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
            // git config --get exits 1 when the key is unset, which is an answer here and not a
            // failure.
            const QString configured = co_await m_git.run(gitArguments, std::nullopt, ExitCodes::zeroOrOne);
            // Any configured value, even false, is left for git to follow. Only an unset one gets
            // an explicit merge, because git may refuse to pull diverged branches without a
            // choice.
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
        co_await m_git.run(arguments, std::nullopt, ExitCodes::onlyZero);
    };
    co_await performOperation(text, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::push(bool force) {
    auto self = shared_from_this();
    const std::optional<QString> text = force ? u"Force pushing…"_s : u"Pushing…"_s;
    const OperationWork work = [this, force]() -> QCoro::Task<> {
        // Computed inside the work, so that its refusal is reported like a failed push.
        const QStringList gitArguments = pushArguments(force);
        co_await m_git.run(gitArguments, std::nullopt, ExitCodes::onlyZero);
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
        // No branch is named, so only tags are sent.
        const QStringList gitArguments{u"push"_s, u"--tags"_s, u"--end-of-options"_s, *remote};
        co_await m_git.run(gitArguments, std::nullopt, ExitCodes::onlyZero);
    };
    co_await performOperation(text, Reloads::All, work);
}
