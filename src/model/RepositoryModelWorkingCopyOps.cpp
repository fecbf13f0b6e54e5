/*
 * Turns choices made on the working copy into git commands: staging, unstaging, discarding,
 * committing, and filling the composer for an amend. Selected items are reduced to paths,
 * withPaths makes safe arguments of them, and performOperation runs the work, reloading the
 * working copy or, after a commit, everything. Where a git command's result does not tell enough,
 * a second query decides: hasHeadCommit whether unstaging may fall back, failForUntrackedLeft
 * whether a discard really deleted.
 */
#include "git/ExitCodes.h"
#include "git/GitParser.h"
#include "model/OperationWork.h"
#include "model/RepositoryModel.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The user's paths are file names, not patterns: discarding "?1" must not touch "u1".
QStringList withPaths(const QStringList& command, const QStringList& paths) {
    // This is an option of git itself, so it has to precede the subcommand. The "--" then keeps a
    // file named "-f" from being read as an option: add -A with a.txt becomes --literal-pathspecs
    // add -A -- a.txt.
    QStringList arguments{u"--literal-pathspecs"_s};
    arguments << command << u"--"_s << paths;
    return arguments;
}

// Whether HEAD names a commit. The "rm --cached" fallbacks of unstaging are safe only
// before the first commit: with a HEAD they would stage the deletion of tracked files.
QCoro::Task<bool> hasHeadCommit(GitClient git) {
    const QStringList arguments{u"rev-parse"_s, u"--verify"_s, u"--quiet"_s, u"HEAD"_s};
    try {
        // With --quiet, rev-parse exits 1 and prints nothing when HEAD has no commit yet, so exit
        // 1 is accepted and the output gives the answer.
        const QString output = co_await git.run(arguments, std::nullopt, ExitCodes::zeroOrOne);
        co_return !output.trimmed().isEmpty();
    } catch (const GitError&) {
        // Unknown: keep the first failure rather than risk the fallback.
        co_return true;
    }
}

// The message for untracked items that a clean left in place; empty when none is left.
QString untrackedLeftMessage(const QString& statusOutput) {
    QStringList left;
    const QList<WorkingCopyItem> items = GitParser::parseStatus(statusOutput);
    for (const WorkingCopyItem& item : items)
        if (item.area == WorkingCopyItem::Area::Untracked)
            left.append(u"“"_s + item.path + u"”"_s);
    if (left.isEmpty())
        return QString();
    // One leftover is shown as “a”, two as 2 items (“a”, “b”).
    const QString what = left.size() == 1
                             ? left.first()
                             : QString::number(left.size()) + u" items ("_s + left.join(u", "_s) + u")"_s;
    return u"Could not delete "_s + what +
           u". A folder that is a Git repository of its own is not deleted by discarding."_s;
}

// git clean skips an untracked folder that is a repository of its own and still exits 0, so
// what is still untracked afterwards is reported instead of passing as deleted.
QCoro::Task<> failForUntrackedLeft(GitClient git, QStringList untracked) {
    // The explicit --untracked-files=all overrides a user setting that hides untracked files,
    // which would make a failed deletion look like a success. With -z the paths arrive unquoted.
    const QStringList status{u"status"_s, u"--porcelain=v1"_s, u"-z"_s, u"--untracked-files=all"_s};
    const QStringList arguments = withPaths(status, untracked);
    const QString output = co_await git.runPaths(arguments, std::nullopt, ExitCodes::onlyZero);
    const QString message = untrackedLeftMessage(output);
    if (!message.isEmpty())
        throw GitError(message);
}

// The blank line is what separates subject from body for git. " Fix " with an empty body gives
// "Fix"; with the body "Why" it gives "Fix", an empty line and "Why".
QString commitMessage(const QString& subject, const QString& body) {
    const QString trimmedSubject = subject.trimmed();
    const QString trimmedBody = body.trimmed();
    return trimmedBody.isEmpty() ? trimmedSubject : trimmedSubject + u"\n\n"_s + trimmedBody;
}

} // namespace

// Keeps the order of first appearance. An item with an original path contributes both names, so
// that both sides of a rename are staged or unstaged together: b (from a) followed by a gives b,
// a.
QStringList RepositoryModel::uniquePaths(const QList<WorkingCopyItem>& items) {
    QStringList paths;
    QSet<QString> seen;
    auto add = [&](const QString& path) {
        if (!seen.contains(path)) {
            seen.insert(path);
            paths.append(path);
        }
    };
    for (const WorkingCopyItem& item : items) {
        add(item.path);
        if (item.originalPath)
            add(*item.originalPath);
    }
    return paths;
}

bool RepositoryModel::canCommit() const {
    if (commitSubject().trimmed().isEmpty())
        return false;
    // An amend may change only the message, and a merge may need its commit even if nothing
    // differs from HEAD, so neither requires staged files.
    const bool somethingToCommit =
        stagedCount() > 0 || isAmending() || operationState() == RepositoryOperationState::Merging;
    return somethingToCommit && conflictCount() == 0 && !activity();
}

QCoro::Task<> RepositoryModel::stage(QList<WorkingCopyItem> items) {
    auto self = shared_from_this();
    const QStringList paths = uniquePaths(items);
    // Without paths, git add -A would stage the whole work tree, so an empty selection must end
    // here.
    if (paths.isEmpty())
        co_return;
    const QStringList arguments = withPaths({u"add"_s, u"-A"_s}, paths);
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(std::nullopt, Reloads::WorkingCopy, work);
}

QCoro::Task<> RepositoryModel::unstage(QList<WorkingCopyItem> items) {
    auto self = shared_from_this();
    const QStringList paths = uniquePaths(items);
    if (paths.isEmpty())
        co_return;
    const QStringList restore = withPaths({u"restore"_s, u"--staged"_s}, paths);
    const QStringList remove = withPaths({u"rm"_s, u"--cached"_s, u"-r"_s, u"-q"_s}, paths);
    const OperationWork work = [this, restore, remove]() -> QCoro::Task<> {
        // C++ does not allow co_await inside a catch block. The failure is kept here so that the
        // HEAD query and the fallback can run after the handler.
        std::exception_ptr restoreFailure;
        try {
            co_await runGit(restore);
            co_return;
        } catch (const GitError&) {
            restoreFailure = std::current_exception();
        }
        // With a commit present the restore failed for some other reason, and the user gets that
        // first error.
        if (co_await hasHeadCommit(git()))
            std::rethrow_exception(restoreFailure);
        co_await runGit(remove);
    };
    co_await performOperation(std::nullopt, Reloads::WorkingCopy, work);
}

QCoro::Task<> RepositoryModel::stageAll() {
    auto self = shared_from_this();
    const QStringList arguments{u"add"_s, u"-A"_s};
    const OperationWork work = gitWork(this, arguments);
    co_await performOperation(std::nullopt, Reloads::WorkingCopy, work);
}

QCoro::Task<> RepositoryModel::unstageAll() {
    auto self = shared_from_this();
    const OperationWork work = [this]() -> QCoro::Task<> {
        // A mixed reset: the index returns to HEAD while the files in the work tree stay as they
        // are.
        const QStringList reset{u"reset"_s, u"-q"_s};
        std::exception_ptr resetFailure;
        try {
            co_await runGit(reset);
            co_return;
        } catch (const GitError&) {
            resetFailure = std::current_exception();
        }
        if (co_await hasHeadCommit(git()))
            std::rethrow_exception(resetFailure);
        const QStringList remove{u"rm"_s, u"--cached"_s, u"-r"_s, u"-q"_s, u"."_s};
        co_await runGit(remove);
    };
    co_await performOperation(std::nullopt, Reloads::WorkingCopy, work);
}

QCoro::Task<> RepositoryModel::discard(QList<WorkingCopyItem> items) {
    auto self = shared_from_this();
    // Items of other areas, such as staged ones, are passed over; if nothing remains, the work
    // runs no git command.
    QStringList unstaged, untracked;
    for (const WorkingCopyItem& item : items) {
        if (item.area == WorkingCopyItem::Area::Unstaged)
            unstaged.append(item.path);
        else if (item.area == WorkingCopyItem::Area::Untracked)
            untracked.append(item.path);
    }
    const OperationWork work = [this, unstaged, untracked]() -> QCoro::Task<> {
        // Without a source, git restore takes the content from the index, so staged changes to the
        // same file survive. It runs first: if it throws, no untracked file has been deleted.
        if (!unstaged.isEmpty()) {
            const QStringList restore = withPaths({u"restore"_s}, unstaged);
            co_await runGit(restore);
        }
        if (!untracked.isEmpty()) {
            const QStringList clean = withPaths({u"clean"_s, u"-f"_s, u"-q"_s}, untracked);
            co_await runGit(clean);
            co_await failForUntrackedLeft(git(), untracked);
        }
    };
    co_await performOperation(std::nullopt, Reloads::WorkingCopy, work);
}

QCoro::Task<> RepositoryModel::commit(bool andPush) {
    auto self = shared_from_this();
    if (!canCommit())
        co_return;
    // Copies from before the first suspension: they are what gets committed, and the comparison
    // after the operation needs them.
    const QString subject = commitSubject();
    const QString body = commitBody();
    const QString message = commitMessage(subject, body);
    const bool amending = isAmending();
    // "-F -" makes git read the message from standard input, so no text in it can be taken for an
    // option.
    QStringList arguments{u"commit"_s, u"-F"_s, u"-"_s};
    if (amending)
        arguments << u"--amend"_s;
    QString progress;
    if (andPush)
        progress = amending ? u"Amending and pushing…"_s : u"Committing and pushing…"_s;
    else
        progress = amending ? u"Amending commit…"_s : u"Committing…"_s;

    // Written by the work through a reference into this coroutine's frame. It is set between
    // commit and push, so the code after the await can tell a failed commit from a failed push.
    bool committed = false;
    const OperationWork work = [this, arguments, message, andPush, &committed]() -> QCoro::Task<> {
        co_await runGit(arguments, message);
        committed = true;
        if (!andPush)
            co_return;
        QString pushFailure;
        try {
            // Built after the commit and inside the try, so a missing branch or remote also counts
            // as a failed push. It never forces: after amending a commit that was already pushed,
            // the remote normally rejects this push.
            const QStringList push = pushArguments(false);
            co_await runGit(push);
            co_return;
        } catch (const GitError& error) {
            pushFailure = error.message();
        }
        throw GitError(u"The commit was created, but pushing it failed.\n\n"_s + pushFailure);
    };
    co_await performOperation(progress, Reloads::All, work);
    // The commit exists even when only its push failed: the composer starts afresh. Text
    // typed while the commit ran is the user's next message, so only a field that still holds
    // what was committed is cleared.
    if (!committed)
        co_return;
    // Each field is judged alone: if only a new subject was typed meanwhile, it stays and the old
    // body is cleared.
    if (commitSubject() == subject)
        setCommitSubject(QString());
    if (commitBody() == body)
        setCommitBody(QString());
    setIsAmending(false);
}

QCoro::Task<> RepositoryModel::loadAmendMessage() {
    auto self = shared_from_this();
    const QStringList arguments{u"log"_s, u"-1"_s, u"--format=%B"_s};
    // Each call takes a new number. If a second call raises it from 1 to 2 while the first still
    // waits for git, the first finds 1 != 2 and drops its answer.
    const quint64 generation = ++m_amendMessageGeneration;
    QString output;
    try {
        output = co_await git().run(arguments, std::nullopt, ExitCodes::onlyZero);
    } catch (const GitError&) {
        // Without a readable commit the composer keeps its text.
        co_return;
    }
    // Amending may have been switched off (or on again) meanwhile: a late message would turn
    // the next commit into a new commit that carries the old message.
    if (generation != m_amendMessageGeneration || !m_isAmending)
        co_return;
    const QString message = output.trimmed();
    // Splits at the first line feed, not at the first blank line: "Fix", an empty line and "Why"
    // yield "Fix" and "Why", but a subject wrapped over two lines has its second line moved to the
    // body. A one-line message empties the body field.
    const qsizetype lineFeed = message.indexOf(QLatin1Char('\n'));
    setCommitSubject(lineFeed < 0 ? message : message.left(lineFeed));
    setCommitBody(lineFeed < 0 ? QString() : message.mid(lineFeed + 1).trimmed());
    // Taken from the members after both setters ran, so it records what the composer really holds.
    m_amendMessage = FilledMessage{m_commitSubject, m_commitBody};
}
