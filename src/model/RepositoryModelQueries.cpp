#include "git/ExitCodes.h"
#include "git/GitParser.h"
#include "model/RepositoryModel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

// Paths handed to these queries are file names, never patterns.
const QString literalPathspecs = u"--literal-pathspecs"_s;

// What a diff reads at most, of the working copy or of a commit's file: room for the shown lines
// at over 1.6 KB each, so a huge file (an untracked log of gigabytes, a minified bundle on one
// line) is never read whole.
constexpr qsizetype diffByteLimit = 8 * 1024 * 1024;
// A line the bound cut that is still this long is kept: the diff view shows only its start
// anyway, with a note that it was cut. A shorter one is dropped, as it would look whole.
constexpr qsizetype keptCutLineBytes = 8192;
constexpr qsizetype contentsLimit = 524288;

// A size as file sizes are usually shown: decimal units, whole numbers up to kilobytes,
// one decimal for megabytes and two above.
QString formattedFileSize(qint64 bytes) {
    const int precision = bytes < 1000 * 1000 ? 0 : bytes < 1000LL * 1000 * 1000 ? 1 : 2;
    return QLocale().formattedDataSize(bytes, precision, QLocale::DataSizeSIFormat);
}

// The lines of a diff read through the bound, ending in a note when the bound cut it.
QList<DiffLine> boundedDiffLines(const BoundedOutput& output) {
    if (!output.truncated)
        return GitParser::parseDiff(QString::fromUtf8(output.data));
    const qsizetype lastLineFeed = output.data.lastIndexOf('\n');
    const qsizetype cutLineBytes = output.data.size() - (lastLineFeed + 1);
    const bool keepsCutLine = cutLineBytes >= keptCutLineBytes;
    const qsizetype kept = keepsCutLine ? output.data.size() : lastLineFeed + 1;
    QList<DiffLine> lines = GitParser::parseDiff(QString::fromUtf8(output.data.left(kept)));
    if (lines.size() > GitParser::maxDiffLines)
        return lines; // the line cap came first and has said so
    if (keepsCutLine && !lines.isEmpty()) {
        DiffLine& cut = lines.last();
        cut.bytesRead = cutLineBytes - (cut.isFileLine() ? 1 : 0);
    }
    lines.append(GitParser::diffTruncatedLine(lines));
    return lines;
}

} // namespace

QStringList RepositoryModel::parentRevisionArguments(const Commit& commit) {
    if (commit.parents.isEmpty())
        return {u"--root"_s, commit.hash};
    return {commit.parents.first(), commit.hash};
}

std::optional<Commit> RepositoryModel::stashUntrackedFiles(const Commit& stash) {
    if (stash.parents.size() < 3)
        return std::nullopt;
    Commit untracked;
    untracked.hash = stash.parents.at(2);
    return untracked;
}

QCoro::Task<Commit> RepositoryModel::loadCommit(QString hash) {
    auto self = shared_from_this();
    const QStringList arguments = QStringList{u"show"_s, u"-s"_s, u"--decorate=full"_s} +
                                  GitParser::commitFormatArguments() + QStringList{hash, u"--"_s};
    const QString output = co_await git().run(arguments, std::nullopt, ExitCodes::onlyZero);
    std::optional<Commit> commit = Commit::fromLogRecord(output);
    if (!commit)
        throw GitError(u"Unable to read commit "_s + hash + u"."_s);
    co_return *commit;
}

QCoro::Task<QList<FileChange>> RepositoryModel::loadChanges(Commit commit) {
    auto self = shared_from_this();
    const QStringList range = parentRevisionArguments(commit);
    const QStringList common{u"diff-tree"_s, u"-r"_s, u"-M"_s, u"--no-commit-id"_s, u"-z"_s};
    // The raw listing: the statuses and paths of --name-status, and each side's object, by which
    // the file's diff is read.
    const QStringList nameStatusArguments = common + QStringList{u"--raw"_s} + range + QStringList{u"--"_s};
    const QStringList numstatArguments = common + QStringList{u"--numstat"_s} + range + QStringList{u"--"_s};
    // Both listings run at once. The name-status failure wins over the numstat one, and the
    // other run is still awaited before the error leaves.
    // Lossless paths, so that a name that is not UTF-8 keeps its bytes.
    QCoro::Task<QString> nameStatusTask =
        git().runPaths(nameStatusArguments, std::nullopt, ExitCodes::onlyZero);
    QCoro::Task<QString> numstatTask = git().runPaths(numstatArguments, std::nullopt, ExitCodes::onlyZero);
    std::exception_ptr failure;
    QString nameStatus, numstat;
    try {
        nameStatus = co_await std::move(nameStatusTask);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        numstat = co_await std::move(numstatTask);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return GitParser::parseNameStatus(nameStatus, numstat);
}

QCoro::Task<QList<DiffLine>> RepositoryModel::diff(FileChange change, Commit commit) {
    auto self = shared_from_this();
    Q_UNUSED(commit); // the change's object ids name both sides
    // Read by the object ids of the change list, never by path: git takes a path as a pathspec
    // and normalises names a tree may still hold ("./x", "a/../x", "a/.") into other files.
    const FileChange::Side& before = change.oldSide;
    const FileChange::Side& after = change.newSide;
    if (before.exists() && after.exists() && before.isSubmodule() && after.isSubmodule())
        co_return GitParser::parseDiff(QString::fromUtf8(GitParser::submoduleDiff(change)));
    if (before.exists() && after.exists() && before.isSameTypeAs(after) && !before.isSubmodule()) {
        // Plumbing's output whatever the user's diff settings: no external diff, no conversion.
        const QStringList arguments{u"diff"_s,       u"--no-ext-diff"_s, u"--no-textconv"_s,
                                    u"--no-color"_s, before.object,      after.object};
        BoundedOutput output = co_await git().runDataBounded(arguments, diffByteLimit, ExitCodes::onlyZero);
        output.data = GitParser::objectDiffForChange(change, output.data);
        co_return boundedDiffLines(output);
    }
    // Added, deleted or changing its type: each side that exists is shown whole, old first, within
    // the same bound as any diff.
    BoundedOutput whole;
    qsizetype read = 0;
    for (int side = 0; side < 2; ++side) {
        const bool isNew = side == 1;
        const FileChange::Side& at = isNew ? after : before;
        if (!at.exists())
            continue;
        BoundedOutput content;
        std::optional<qint64> lines = isNew ? change.additions : change.deletions;
        if (at.isSubmodule()) {
            content.data = "Subproject commit " + at.object.toLatin1() + '\n';
            lines = 1;
        } else {
            const QStringList arguments{u"cat-file"_s, u"blob"_s, at.object};
            content = co_await git().runDataBounded(arguments, diffByteLimit - read, ExitCodes::onlyZero);
            read += content.data.size();
        }
        whole.data += GitParser::wholeSideDiff(change, isNew, content.data, content.truncated, lines);
        if (content.truncated) {
            whole.truncated = true;
            break;
        }
    }
    co_return boundedDiffLines(whole);
}

QCoro::Task<QString> RepositoryModel::fileContents(QString blob) {
    auto self = shared_from_this();
    // By object id: a revision and a path in one argument can be too long for git to check
    // as a file name, and a path there is read relative to the current folder.
    const QStringList arguments{u"cat-file"_s, u"blob"_s, blob};
    const QByteArray data = co_await git().runData(arguments, std::nullopt, ExitCodes::onlyZero);
    if (data.left(GitParser::binaryProbeBytes).contains('\0'))
        co_return u"Binary file ("_s + formattedFileSize(data.size()) + u")"_s;
    if (data.size() <= contentsLimit)
        co_return QString::fromUtf8(data);
    co_return QString::fromUtf8(data.left(contentsLimit)) + u"\n\n… file truncated"_s;
}

QCoro::Task<QList<DiffLine>> RepositoryModel::diff(WorkingCopyItem item) {
    auto self = shared_from_this();
    QStringList arguments{literalPathspecs, u"diff"_s};
    // When one side deleted the file and the other changed it, git has no two versions to
    // compare; the work tree holds the changed side's file, which staging keeps, so it is shown
    // whole, under a line that says which side did what.
    const bool deletedOnOneSide = item.area == WorkingCopyItem::Area::Unstaged && item.deletedBy;
    switch (item.area) {
    case WorkingCopyItem::Area::Staged:
        arguments << u"--cached"_s << u"-M"_s << u"--"_s;
        if (item.originalPath)
            arguments << *item.originalPath;
        arguments << item.path;
        break;
    case WorkingCopyItem::Area::Unstaged:
        if (deletedOnOneSide) {
            arguments << u"--no-index"_s << u"--"_s << u"/dev/null"_s << item.path;
            break;
        }
        // A conflict compares the work tree with our side: the combined diff of all sides
        // has two marker columns, which a unified diff does not.
        if (item.status == ChangeStatus::Unmerged)
            arguments << u"-2"_s;
        arguments << u"--"_s << item.path;
        break;
    case WorkingCopyItem::Area::Untracked:
        arguments << u"--no-index"_s << u"--"_s << u"/dev/null"_s << item.path;
        break;
    }
    const bool untracked = item.area == WorkingCopyItem::Area::Untracked;
    const bool againstNothing = untracked || deletedOnOneSide;
    const QFileInfo file(QDir(url()).filePath(item.path));
    // Listing every untracked file, git names a folder only when it is a repository of its own;
    // comparing it with the null device would only fail on a path inside it.
    if (untracked && item.path.endsWith(u'/') && file.isDir())
        throw GitError(u"“"_s + item.path.chopped(1) +
                       u"” is a Git repository of its own and has no diff here."_s);
    QList<DiffLine> lines;
    if (deletedOnOneSide) {
        DiffLine note;
        note.kind = DiffLine::Kind::Meta;
        note.text = *item.deletedBy == WorkingCopyItem::Side::Us ? u"Deleted by us, changed by them."_s
                                                                 : u"Deleted by them, changed by us."_s;
        lines.append(note);
        // Deleted in the work tree as well: staging records the deletion, and there is nothing to show.
        if (!file.exists() && !file.isSymLink())
            co_return lines;
    }
    // A new file differs from the null device, which git answers with 1.
    const QSet<int>& accepted = againstNothing ? ExitCodes::zeroOrOne : ExitCodes::onlyZero;
    const BoundedOutput output = co_await git().runDataBounded(arguments, diffByteLimit, accepted);
    if (againstNothing && output.data.isEmpty()) {
        // A new file always differs from the null device, so git printed nothing because it
        // could not read the file; it says why only on standard error, which a run accepting
        // exit code 1 drops. Running it again with exit code 0 alone throws that message.
        co_await git().run(arguments, std::nullopt, ExitCodes::onlyZero);
        throw GitError(u"Unable to read "_s + item.path + u"."_s);
    }
    lines.append(boundedDiffLines(output));
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i].id = i;
    co_return lines;
}
