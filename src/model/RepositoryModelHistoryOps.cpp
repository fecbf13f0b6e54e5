/*
 * Turns history actions into git command lines and runs each as one operation. The commit and hash
 * actions build their arguments from what they are given, while continuing and aborting look
 * theirs up in one table by the repository's current operation state. Each method wraps its
 * arguments with gitWork, awaits performOperation and asks for a full reload.
 */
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
    auto self = shared_from_this();
    // The state's numeric value is the index, so the enumerators and table rows must keep the same
    // order. State 3 gives cherry-pick --continue; state 0 finds an empty list and nothing runs.
    const QStringList arguments = continueAbortTable[size_t(operationState())];
    if (arguments.isEmpty())
        co_return;
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Continuing…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::abortOperation() {
    auto self = shared_from_this();
    // Same state, second half of the table: state 3 reads entry 8, cherry-pick --abort. Adding a
    // state means changing this 5 and the table together.
    const QStringList arguments = continueAbortTable[size_t(operationState()) + 5];
    if (arguments.isEmpty())
        co_return;
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Aborting…"_s, Reloads::All, work);
}
