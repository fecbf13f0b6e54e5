#include "model/OperationWork.h"
#include "model/RepositoryModel.h"

using namespace Qt::StringLiterals;

namespace {

const QString stashListChangedMessage =
    u"The stash list changed since it was loaded. Nothing was done; check the stashes and try again."_s;

// A selector captured when the list was loaded names another stash once one was pushed or
// dropped meanwhile; act on it only while it still names the same stash commit.
QCoro::Task<> verifyStashSelector(GitClient git, Stash stash) {
    const QStringList arguments{u"rev-parse"_s, u"--verify"_s, u"--quiet"_s, stash.name};
    const QSet<int> success{0};
    bool matches = false;
    try {
        const QString resolved = co_await git.run(arguments, std::nullopt, success);
        matches = resolved.trimmed() == stash.hash;
    } catch (const GitError&) {
        matches = false;
    }
    if (!matches)
        throw GitError(stashListChangedMessage);
}

} // namespace

QCoro::Task<> RepositoryModel::createStash(QString message, bool includeUntracked) {
    auto self = shared_from_this();
    QStringList arguments{u"stash"_s, u"push"_s};
    if (includeUntracked)
        arguments << u"--include-untracked"_s;
    const QString trimmed = message.trimmed();
    if (!trimmed.isEmpty())
        arguments << u"-m"_s << trimmed;
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Stashing…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::applyStash(Stash stash, bool pop) {
    auto self = shared_from_this();
    const QStringList arguments{u"stash"_s, pop ? u"pop"_s : u"apply"_s, stash.name};
    const QString progress = pop ? u"Popping stash…"_s : u"Applying stash…"_s;
    const OperationWork work = [this, stash, arguments]() -> QCoro::Task<> {
        co_await verifyStashSelector(git(), stash);
        co_await runGit(arguments);
    };
    co_await performOperation(progress, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::dropStash(Stash stash) {
    auto self = shared_from_this();
    const QStringList arguments{u"stash"_s, u"drop"_s, stash.name};
    const OperationWork work = [this, stash, arguments]() -> QCoro::Task<> {
        co_await verifyStashSelector(git(), stash);
        co_await runGit(arguments);
    };
    co_await performOperation(u"Deleting stash…"_s, Reloads::All, work);
}
