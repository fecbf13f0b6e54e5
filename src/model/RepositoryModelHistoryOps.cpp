#include "model/OperationWork.h"
#include "model/RepositoryModel.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Continue commands at the state's position, abort commands at the position plus 5.
const std::array<QStringList, 10> continueAbortTable = {
    QStringList{},
    QStringList{u"merge"_s, u"--continue"_s},
    QStringList{u"rebase"_s, u"--continue"_s},
    QStringList{u"cherry-pick"_s, u"--continue"_s},
    QStringList{u"revert"_s, u"--continue"_s},
    QStringList{},
    QStringList{u"merge"_s, u"--abort"_s},
    QStringList{u"rebase"_s, u"--abort"_s},
    QStringList{u"cherry-pick"_s, u"--abort"_s},
    QStringList{u"revert"_s, u"--abort"_s},
};

QString resetFlag(ResetMode mode) {
    switch (mode) {
    case ResetMode::Soft:
        return u"--soft"_s;
    case ResetMode::Mixed:
        return u"--mixed"_s;
    // Hard leaves the switch for the return below, which also serves any mode that has no case of
    // its own.
    case ResetMode::Hard:
        break;
    }
    return u"--hard"_s;
}

} // namespace

QCoro::Task<> RepositoryModel::cherryPick(Commit commit) {
    // Holds the model until the coroutine ends, because the work is built on a plain this pointer
    // that must outlive every suspension.
    auto self = shared_from_this();
    QStringList arguments{u"cherry-pick"_s};
    // A merge commit is picked against its first parent.
    if (commit.parents.size() > 1)
        arguments << u"-m"_s << u"1"_s;
    arguments << commit.hash;
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Cherry-picking…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::revert(Commit commit) {
    auto self = shared_from_this();
    QStringList arguments{u"revert"_s, u"--no-edit"_s};
    // Git refuses to revert a merge without a mainline; parent 1 undoes what the merge brought
    // into the branch it was made on.
    if (commit.parents.size() > 1)
        arguments << u"-m"_s << u"1"_s;
    arguments << commit.hash;
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Reverting…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::reset(QString hash, ResetMode mode) {
    auto self = shared_from_this();
    const QStringList arguments{u"reset"_s, resetFlag(mode), hash};
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Resetting…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::checkoutCommit(QString hash) {
    auto self = shared_from_this();
    const QStringList arguments{u"switch"_s, u"--detach"_s, hash};
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Checking out commit…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::continueOperation() {
    co_await finishOperation(true);
}

QCoro::Task<> RepositoryModel::abortOperation() {
    co_await finishOperation(false);
}

QCoro::Task<> RepositoryModel::finishOperation(bool continuing) {
    auto self = shared_from_this();
    const OperationInProgress shown = m_operation;
    if (shown.state == RepositoryOperationState::None)
        co_return;
    QStringList arguments = continueAbortTable[size_t(shown.state) + (continuing ? 0 : 5)];
    // git am refuses to be continued as a rebase: its session has commands of its own.
    if (shown.isApplyingMailbox)
        arguments.first() = u"am"_s;
    // The re-read below is part of the operation: the progress text (which disables the banner's
    // buttons) is up before git is asked anything, so a second quick press starts nothing.
    const OperationWork work = [this, shown, arguments]() -> QCoro::Task<> {
        // The user answers what the banner shows: an operation that ended or was replaced outside
        // the program since then (another pick, another rebase, an am session for a rebase) is
        // not continued or aborted in its place; the reloads show what is there now.
        const OperationFiles files = co_await readOperationFiles();
        if (files.operation != shown)
            co_return;
        co_await runGit(arguments);
    };
    co_await performOperation(continuing ? u"Continuing…"_s : u"Aborting…"_s, Reloads::All, work);
}
