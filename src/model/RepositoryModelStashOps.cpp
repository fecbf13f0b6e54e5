#include "git/ExitCodes.h"
#include "model/OperationWork.h"
#include "model/RepositoryModel.h"

using namespace Qt::StringLiterals;

namespace {

const QString stashGoneMessage = u"The stash no longer exists. Nothing was done."_s;

// A stash's selector shifts whenever a stash is pushed or dropped, also by another program, so
// the stash is found by its commit hash just before git is given its selector of the moment.
// Only git's own fields are read (a hash, then the selector): a stash message cannot forge them.
QCoro::Task<QString> currentSelector(GitClient git, QString hash) {
    const QStringList arguments{u"stash"_s, u"list"_s, u"--format=%H %gd"_s};
    const QString output = co_await git.run(arguments, std::nullopt, ExitCodes::onlyZero);
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype space = line.indexOf(u' ');
        if (space > 0 && !hash.isEmpty() && line.left(space) == hash)
            co_return line.mid(space + 1);
    }
    throw GitError(stashGoneMessage);
}

// How many stashes there are; git stash push exits 0 also when it saved nothing.
QCoro::Task<qsizetype> stashCount(GitClient git) {
    const QStringList arguments{u"stash"_s, u"list"_s, u"--format=%H"_s};
    const QString output = co_await git.run(arguments, std::nullopt, ExitCodes::onlyZero);
    co_return output.split(u'\n', Qt::SkipEmptyParts).size();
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
    const OperationWork work = [this, arguments, includeUntracked]() -> QCoro::Task<> {
        const GitClient client = git();
        const qsizetype before = co_await stashCount(client);
        co_await runGit(arguments);
        const qsizetype after = co_await stashCount(client);
        if (after > before)
            co_return;
        QString nothingSaved = u"No local changes to save."_s;
        if (!includeUntracked)
            nothingSaved += u" Untracked files are stashed only with “Include untracked files”."_s;
        throw GitError(nothingSaved);
    };
    co_await performOperation(u"Stashing…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::applyStash(Stash stash, bool pop) {
    auto self = shared_from_this();
    const QString command = pop ? u"pop"_s : u"apply"_s;
    const QString progress = pop ? u"Popping stash…"_s : u"Applying stash…"_s;
    const OperationWork work = [this, stash, command]() -> QCoro::Task<> {
        const QString selector = co_await currentSelector(git(), stash.hash);
        const QStringList arguments{u"stash"_s, command, selector};
        co_await runGit(arguments);
    };
    co_await performOperation(progress, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::dropStash(Stash stash) {
    auto self = shared_from_this();
    const OperationWork work = [this, stash]() -> QCoro::Task<> {
        const QString selector = co_await currentSelector(git(), stash.hash);
        const QStringList arguments{u"stash"_s, u"drop"_s, selector};
        co_await runGit(arguments);
    };
    co_await performOperation(u"Deleting stash…"_s, Reloads::All, work);
}
