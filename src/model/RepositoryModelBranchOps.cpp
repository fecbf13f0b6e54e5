#include "git/ExitCodes.h"
#include "model/OperationWork.h"
#include "model/RepositoryModel.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Names from the repository may begin with "-"; after this marker git reads them as names.
const QString endOfOptions = u"--end-of-options"_s;
const QString noRemotesMessage = u"This repository has no remotes to push to."_s;

// Splits at the first "/" into at most two pieces, dropping empty pieces
// ("origin/feature/x" gives origin and feature/x).
QStringList splitOnce(const QString& name) {
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] != QLatin1Char('/'))
            continue;
        const bool empty = i == start;
        if (!empty)
            pieces.append(name.mid(start, i - start));
        start = i + 1;
        if (!empty)
            break;
    }
    if (start < name.size())
        pieces.append(name.mid(start));
    return pieces;
}

// The remote and the branch of a remote branch's short name. Remote names may hold "/",
// so the longest known remote that prefixes the name wins; without one the name is split
// at its first "/". None when the name has no branch part.
std::optional<std::pair<QString, QString>> splitRemoteBranch(const QString& name,
                                                             const QStringList& remotes) {
    const QString* best = nullptr;
    for (const QString& remote : remotes) {
        if (remote.isEmpty() || name.size() <= remote.size() + 1 ||
            !name.startsWith(remote + QLatin1Char('/')))
            continue;
        if (!best || remote.size() > best->size())
            best = &remote;
    }
    if (best)
        return std::pair{*best, name.mid(best->size() + 1)};
    const QStringList pieces = splitOnce(name);
    if (pieces.size() != 2)
        return std::nullopt;
    return std::pair{pieces[0], pieces[1]};
}

// The local branch that checking out a remote branch switches to.
QString localBranchName(const QString& name, const QStringList& remotes) {
    if (const auto split = splitRemoteBranch(name, remotes))
        return split->second;
    const QStringList pieces = splitOnce(name);
    return pieces.isEmpty() ? name : pieces.last();
}

// The title git writes when it merges the ref by its short name ("Merge branch 'release'", with
// " into <branch>" where git adds it). The merge itself names the ref in full, which would otherwise
// show in the title. None for kinds git has no title of its own for, or when the ref cannot be read.
QCoro::Task<std::optional<QString>> mergeTitle(GitClient git, GitRef ref) {
    QString label;
    switch (ref.kind) {
    case RefKind::LocalBranch:
        label = u"branch"_s;
        break;
    case RefKind::RemoteBranch:
        label = u"remote-tracking branch"_s;
        break;
    case RefKind::Tag:
        label = u"tag"_s;
        break;
    case RefKind::Head:
    case RefKind::Other:
        co_return std::nullopt;
    }
    try {
        const QStringList resolve{u"rev-parse"_s, u"--verify"_s, u"-q"_s, ref.fullName};
        const QString hash = (co_await git.run(resolve, std::nullopt, ExitCodes::onlyZero)).trimmed();
        // The line that `git merge` itself hands to fmt-merge-msg for the name.
        const std::optional<QByteArray> line =
            (hash + u"\t\t"_s + label + u" '"_s + ref.name + u"' of .\n"_s).toUtf8();
        const QStringList format{u"fmt-merge-msg"_s, u"--no-log"_s};
        const QString message = co_await git.run(format, line, ExitCodes::onlyZero);
        const QString title = message.section(u'\n', 0, 0).trimmed();
        if (title.isEmpty())
            co_return std::nullopt;
        co_return title;
    } catch (const GitError&) {
        co_return std::nullopt;
    }
}

// The forced delete a confirmation runs; a model that is gone by then is left alone.
QCoro::Task<> forceDeleteBranch(std::weak_ptr<RepositoryModel> weak, SidebarRef ref) {
    if (auto model = weak.lock())
        co_await model->deleteBranch(std::move(ref), true);
}

} // namespace

QCoro::Task<> RepositoryModel::checkout(SidebarRef ref) {
    auto self = shared_from_this();
    const QString name = ref.ref.name;
    const QString fullName = ref.ref.fullName;
    const RefKind kind = ref.ref.kind;
    // Where git reads a revision, the ref goes by its full name: a tag and a branch may share a name.
    const OperationWork work = [this, name, fullName, kind]() -> QCoro::Task<> {
        QStringList arguments{u"switch"_s};
        switch (kind) {
        case RefKind::LocalBranch:
            arguments << endOfOptions << name;
            break;
        case RefKind::RemoteBranch: {
            // The local branches are read now, once the progress text shows.
            const QString local = localBranchName(name, remotes());
            const bool exists =
                std::any_of(localBranches().cbegin(), localBranches().cend(),
                            [&](const SidebarRef& branch) { return branch.ref.name == local; });
            if (exists)
                arguments << endOfOptions << local;
            else
                arguments << u"--track"_s << endOfOptions << fullName;
            break;
        }
        case RefKind::Head:
        case RefKind::Tag:
        case RefKind::Other:
            arguments << u"--detach"_s << endOfOptions << fullName;
            break;
        }
        co_await runGit(arguments);
    };
    const QString progress = u"Checking out "_s + name + u"…"_s;
    co_await performOperation(progress, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::createBranch(QString name, std::optional<QString> startPoint, bool checkOut) {
    auto self = shared_from_this();
    QStringList arguments;
    if (checkOut) {
        // -c takes the next word as its value whatever it looks like.
        arguments << u"switch"_s << u"-c"_s << name;
        if (startPoint)
            arguments << endOfOptions << *startPoint;
    } else {
        arguments << u"branch"_s << endOfOptions << name;
        if (startPoint)
            arguments << *startPoint;
    }
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Creating branch…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::deleteBranch(SidebarRef ref, bool force) {
    auto self = shared_from_this();
    bool needsConfirmation = false;
    const QStringList arguments{u"branch"_s, force ? u"-D"_s : u"-d"_s, endOfOptions, ref.ref.name};
    const OperationWork work = [this, arguments, force, &needsConfirmation]() -> QCoro::Task<> {
        try {
            co_await runGit(arguments);
        } catch (const GitError& error) {
            // Git's refusal to lose commits becomes a question, not an error.
            if (force || !error.message().contains(u"not fully merged"_s))
                throw;
            needsConfirmation = true;
        }
    };
    co_await performOperation(u"Deleting branch…"_s, Reloads::All, work);
    if (!needsConfirmation)
        co_return;
    std::weak_ptr<RepositoryModel> weak = self;
    setPendingConfirmation(
        PendingConfirmation(u"“"_s + ref.ref.name + u"” is not fully merged."_s,
                            u"Deleting it may lose commits that aren’t on any other branch."_s,
                            u"Delete Anyway"_s, true, [weak, ref] { return forceDeleteBranch(weak, ref); }));
}

QCoro::Task<> RepositoryModel::deleteRemoteBranch(SidebarRef ref) {
    auto self = shared_from_this();
    const auto split = splitRemoteBranch(ref.ref.name, remotes());
    if (!split)
        co_return;
    const QStringList arguments{u"push"_s, u"--delete"_s, endOfOptions, split->first,
                                u"refs/heads/"_s + split->second};
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Deleting remote branch…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::merge(GitRef ref) {
    auto self = shared_from_this();
    const OperationWork work = [this, ref]() -> QCoro::Task<> {
        QStringList arguments{u"merge"_s, u"--no-edit"_s};
        const std::optional<QString> title = co_await mergeTitle(git(), ref);
        if (title)
            arguments << u"-m"_s << *title;
        arguments << endOfOptions << ref.fullName;
        co_await runGit(arguments);
    };
    const QString progress = u"Merging "_s + ref.name + u"…"_s;
    co_await performOperation(progress, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::rebase(GitRef ref) {
    auto self = shared_from_this();
    const QStringList arguments{u"rebase"_s, endOfOptions, ref.fullName};
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Rebasing…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::createTag(QString name, QString target, QString message) {
    auto self = shared_from_this();
    const QString annotation = message.trimmed();
    std::optional<QString> input;
    QStringList arguments{u"tag"_s};
    if (!annotation.isEmpty()) {
        // The annotation is read from standard input.
        arguments << u"-a"_s << u"-F"_s << u"-"_s;
        input = annotation;
    }
    arguments << endOfOptions << name << target;
    const OperationWork work = [this, arguments, input]() -> QCoro::Task<> {
        co_await runGit(arguments, input);
    };
    co_await performOperation(u"Creating tag…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::deleteTag(QString name) {
    auto self = shared_from_this();
    const QStringList arguments{u"tag"_s, u"-d"_s, endOfOptions, name};
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(u"Deleting tag…"_s, Reloads::All, work);
}

QCoro::Task<> RepositoryModel::pushTag(QString name) {
    auto self = shared_from_this();
    const OperationWork work = [this, name]() -> QCoro::Task<> {
        const std::optional<QString> remote = preferredRemote();
        if (!remote)
            throw GitError(noRemotesMessage);
        const QStringList arguments{u"push"_s, endOfOptions, *remote, u"refs/tags/"_s + name};
        co_await runGit(arguments);
    };
    co_await performOperation(u"Pushing tag…"_s, Reloads::All, work);
}
